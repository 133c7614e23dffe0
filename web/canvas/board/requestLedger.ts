// The App's requests are one-shot: the board acts on each nonce once, also
// across its remounts, so the record of what it has considered lives outside
// it. Requests made while no board is mounted wait in the App's props and are
// considered at the next mount.

export type RequestKind = 'command' | 'focus' | 'preview';

export interface RequestLedger {
  /** True the first time a nonce of the kind is seen; false ever after. */
  consider(kind: RequestKind, nonce: number): boolean;
}

export function createRequestLedger(): RequestLedger {
  const seen: Record<RequestKind, Set<number>> = { command: new Set(), focus: new Set(), preview: new Set() };
  return {
    consider(kind, nonce) {
      const set = seen[kind];
      if (set.has(nonce)) return false;
      set.add(nonce);
      return true;
    },
  };
}

/** For boards mounted without the App's ledger. */
export const pageRequestLedger: RequestLedger = createRequestLedger();
