// The fence line of the writing tools: zero to three spaces, then three
// backticks or three tildes; whatever follows does not matter. Kinds and
// lengths are not paired, so any fence line closes an open fence.
// \x60 is the backtick, written so that no plain-text reader takes it for the start of a template literal.
const fenceLine = /^ {0,3}(?:\x60{3}|~~~)/;

export function isFenceLine(line: string): boolean {
  return fenceLine.test(line);
}
