// Canvas boards: the records, the pure operations on the set and its reader.

export {
  type CanvasBoard,
  type CanvasBoardSet,
  activeBoard,
  addBoard,
  boardNameLimit,
  createBoard,
  firstBoardId,
  firstBoardName,
  initialBoardSet,
  maxBoards,
  nextBoardId,
  removeBoard,
  renameBoard,
  switchBoard,
  syncActiveBoard,
  unnamedBoardName,
} from './boards';
export { readBoardSet } from './reader';
