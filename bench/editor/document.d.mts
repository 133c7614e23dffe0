/** About targetBytes of UTF-8 Markdown: CJK prose, lists, quotes, fenced code; the same every run. */
export function benchDocument(targetBytes?: number): string;
