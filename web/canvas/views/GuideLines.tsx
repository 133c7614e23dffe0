// The alignment lines of a module drag, across the whole world.

import { worldLimit, type SnapGuides } from '../model/index';

export function GuideLines({ guides }: { guides: SnapGuides }) {
  const length = 2 * worldLimit;
  return (
    <>
      {guides.x !== undefined && (
        <div
          data-guide="x"
          className="pointer-events-none absolute bg-accent/70"
          style={{ left: guides.x, top: -worldLimit, width: 1, height: length }}
        />
      )}
      {guides.y !== undefined && (
        <div
          data-guide="y"
          className="pointer-events-none absolute bg-accent/70"
          style={{ left: -worldLimit, top: guides.y, width: length, height: 1 }}
        />
      )}
    </>
  );
}
