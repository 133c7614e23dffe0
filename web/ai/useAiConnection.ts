// The state and operations of the "AI 连接" dialog. Every edit is saved as it
// happens; detection only fills the found-service box; the connection test and
// the test chat write their own result lines. Nothing reaches the dialog once
// it has closed: the running chat is aborted and late answers are dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { homeDir, readTextFileOrNull } from '../host/hostAdapter';
import { clearLlmKey, readLlmConfig, saveLlmConfig, trimBaseUrl, type LlmConfig } from './aiSettings';
import { probeLlm, streamChat } from './chatClient';
import { currentLlmKey, llmKeyPending, llmKeySettled, onLlmKeyChange } from './llmKey';
import { detectLocalModelService, type LocalModelService } from './localModelService';
import { streamTail, streamTailChars } from './streamTail';

export interface ResultLine {
  ok: boolean;
  text: string;
}

export const noHomeMessage = '这台环境读不到本机路径，手填下面的三项就行。';
export const nothingFoundMessage = '本机没找到已装的免费模型服务。如果你自己有 OpenAI 兼容端点，直接手填下面的三项也行。';
export const testChatPrompt = '用一句话介绍你自己。';
const elapsedTickMs = 500;

export interface AiConnection {
  settings: LlmConfig;
  hasUrl: boolean;
  hasKey: boolean;
  hasModel: boolean;
  /** The newest key did not reach the credential store (it still works for this run). */
  keyPending: boolean;
  models: string[] | null;
  testing: boolean;
  status: ResultLine | null;
  chatting: boolean;
  /** The end of the reply so far ("…" first when its start is left out), drawn once per frame. */
  streamed: string;
  elapsed: number;
  chatResult: ResultLine | null;
  keyShown: boolean;
  setKeyShown: (shown: boolean | ((shown: boolean) => boolean)) => void;
  detected: LocalModelService | null;
  detectionTried: boolean;
  patchSettings: (change: Partial<LlmConfig>) => void;
  clearKey: () => void;
  detectService: () => Promise<void>;
  testConnection: () => Promise<void>;
  sendTestChat: () => Promise<void>;
}

/** The reply as the result line quotes it: a long one by its start, with how long it was. */
export function replyShown(reply: string): string {
  if (reply.length <= streamTailChars) return reply;
  const last = reply.charCodeAt(streamTailChars - 1);
  const head = reply.slice(0, last >= 0xd800 && last <= 0xdbff ? streamTailChars - 1 : streamTailChars);
  return `${head}…（共 ${reply.length} 字）`;
}

export function useAiConnection(): AiConnection {
  const [settings, setSettings] = useState<LlmConfig>(readLlmConfig);
  const [keyPending, setKeyPending] = useState(llmKeyPending);
  const [models, setModels] = useState<string[] | null>(null);
  const [testing, setTesting] = useState(false);
  const [status, setStatus] = useState<ResultLine | null>(null);
  const [chatting, setChatting] = useState(false);
  const [streamed, setStreamed] = useState('');
  const [elapsed, setElapsed] = useState(0);
  const [chatResult, setChatResult] = useState<ResultLine | null>(null);
  const [keyShown, setKeyShown] = useState(false);
  const [detected, setDetected] = useState<LocalModelService | null>(null);
  const [detectionTried, setDetectionTried] = useState(false);

  const live = useRef(true);
  const abortHandle = useRef<AbortController | null>(null);
  // The settings as last saved: each patch merges into the newest whole, even
  // when two arrive before React renders again.
  const latest = useRef(settings);

  // A key read from the store after the dialog opened fills its field, as
  // long as nothing was typed there (a typed key is the one in memory).
  useEffect(
    () =>
      onLlmKeyChange(() => {
        const key = currentLlmKey();
        if (!live.current || latest.current.apiKey.trim() === key) return;
        latest.current = { ...latest.current, apiKey: key };
        setSettings(latest.current);
      }),
    [],
  );

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      abortHandle.current?.abort();
      abortHandle.current = null;
    };
  }, []);

  const followKeyStore = useCallback(() => {
    void llmKeySettled().then(() => {
      if (live.current) setKeyPending(llmKeyPending());
    });
  }, []);

  const patchSettings = useCallback(
    (change: Partial<LlmConfig>) => {
      const next = { ...latest.current, ...change };
      latest.current = next;
      setSettings(next);
      saveLlmConfig(next);
      if ('apiKey' in change) followKeyStore();
    },
    [followKeyStore],
  );

  const clearKey = useCallback(() => {
    clearLlmKey();
    latest.current = { ...latest.current, apiKey: '' };
    setSettings(latest.current);
    followKeyStore();
  }, [followKeyStore]);

  const detectService = useCallback(async () => {
    setDetectionTried(true);
    try {
      const home = await homeDir();
      if (!live.current) return;
      if (!home) {
        setDetected(null);
        setStatus({ ok: false, text: noHomeMessage });
        return;
      }
      const found = await detectLocalModelService(readTextFileOrNull, home);
      if (!live.current) return;
      setDetected(found);
      if (!found) setStatus({ ok: false, text: nothingFoundMessage });
    } catch {
      if (live.current) setDetected(null);
    }
  }, []);

  const testConnection = useCallback(async () => {
    setTesting(true);
    setStatus(null);
    const result = await probeLlm(latest.current);
    if (!live.current) return;
    if (result.ok) {
      setModels(result.data.models.map((m) => m.id));
      setStatus({ ok: true, text: `通了，端点上有 ${result.data.models.length} 个模型` });
    } else {
      setModels(null);
      setStatus({ ok: false, text: result.message });
    }
    setTesting(false);
  }, []);

  const sendTestChat = useCallback(async () => {
    setChatting(true);
    setChatResult(null);
    setStreamed('');
    setElapsed(0);
    const handle = new AbortController();
    abortHandle.current = handle;
    const start = Date.now();
    const timer = setInterval(() => {
      if (live.current) setElapsed(Date.now() - start);
    }, elapsedTickMs);
    const shown = streamTail((tail, cut) => {
      if (live.current) setStreamed(cut ? `…${tail}` : tail);
    });
    try {
      const result = await streamChat(latest.current, [{ role: 'user', content: testChatPrompt }], {
        signal: handle.signal,
        onToken: shown.push,
      });
      shown.stop();
      if (!live.current) return;
      setChatResult(
        result.ok
          ? { ok: true, text: `[${result.data.model}] ${result.data.elapsed_ms}ms —— ${replyShown(result.data.content.trim())}` }
          : { ok: false, text: result.message },
      );
    } finally {
      shown.stop();
      clearInterval(timer);
      if (abortHandle.current === handle) abortHandle.current = null;
      if (live.current) setChatting(false);
    }
  }, []);

  return {
    settings,
    hasUrl: trimBaseUrl(settings.baseUrl) !== '',
    hasKey: settings.apiKey.trim() !== '',
    hasModel: settings.model.trim() !== '',
    keyPending: keyPending && settings.apiKey.trim() !== '',
    models,
    testing,
    status,
    chatting,
    streamed,
    elapsed,
    chatResult,
    keyShown,
    setKeyShown,
    detected,
    detectionTried,
    patchSettings,
    clearKey,
    detectService,
    testConnection,
    sendTestChat,
  };
}
