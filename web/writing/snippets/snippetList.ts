// The shell's snippet list: what the store held at start, then whatever the
// latest add or remove gave back.
import { useState, type Dispatch, type SetStateAction } from 'react';
import { loadSnippets, type CodeSnippet } from './snippets';

export function useSnippetList(): { snippets: CodeSnippet[]; setSnippets: Dispatch<SetStateAction<CodeSnippet[]>> } {
  const [snippets, setSnippets] = useState(loadSnippets);
  return { snippets, setSnippets };
}
