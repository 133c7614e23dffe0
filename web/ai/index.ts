// The AI services' public face for the rest of the front end.
export * from './aiSettings';
export { loadLlmKey, llmKeySecretName } from './llmKey';
export * from './llmResult';
export { chatTimeoutMs, llmHeaders, probeLlm, probeTimeoutMs, streamChat, type ChatOptions } from './chatClient';
export { describeFetchError } from './fetchErrors';
export { handleSseLine, parseChatResponse, readEventStream } from './eventStream';
export * from './localModelService';
export * from './aiTasks';
export { useAiTasks, type AiTaskList } from './useAiTasks';
export { TaskBar, TaskStateDot, type TaskBarProps } from './TaskBar';
export { AiConnectionDialog } from './AiConnectionDialog';
export { StatusDot } from './StatusDot';
export { LabeledField } from './LabeledField';
