// The share-link service settings: the address, kept in the AI settings
// object as its `link` member, and the key, kept only in the secret store.
//
// Build-time setting (Vite):
//   VITE_VELMORA_LINK_SERVICE_URL  the default service address (the
//                                  Makefile's VELMORA_LINK_SERVICE_URL);
//                                  "https://links.velmora.invalid" when
//                                  unset, which never resolves.
import { deleteSecret, readSecret, writeSecret } from '../../host/secrets';
import { storageGetJson, storageKeys, storageSetJson } from '../../host/storage';

export interface LinkServiceConfig {
  /** The base address without trailing slashes. */
  serviceUrl: string;
  /** Trimmed; empty when not set. A secret. */
  adminKey: string;
}

export const linkAdminKeySecretName = 'velmora-link-admin-key';

const placeholderServiceUrl = 'https://links.velmora.invalid';

const whiteSpaceAtEnds = /^[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+|[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+$/g;

export function trimText(text: string): string {
  return text.replace(whiteSpaceAtEnds, '');
}

/** Trimmed, and every trailing "/" removed; nothing else about the address is checked. */
export function trimServiceUrl(text: string): string {
  return trimText(text).replace(/\/+$/, '');
}

function configuredServiceUrl(): string {
  const env = (import.meta.env?.VITE_VELMORA_LINK_SERVICE_URL as string | undefined) ?? '';
  const url = trimServiceUrl(env);
  return url === '' ? placeholderServiceUrl : url;
}

export const defaultLinkServiceConfig: Readonly<LinkServiceConfig> = Object.freeze({
  serviceUrl: configuredServiceUrl(),
  adminKey: '',
});

/** The secret store as the settings use it; the host's commands by default. */
export interface SecretStore {
  read(name: string): Promise<string | null>;
  write(name: string, value: string): Promise<void>;
  remove(name: string): Promise<void>;
}

export const hostSecretStore: SecretStore = { read: readSecret, write: writeSecret, remove: deleteSecret };

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function readAiConfig(): JsonObject {
  const stored = storageGetJson<unknown>(storageKeys.velmoraAiConfig, null);
  return isObject(stored) ? stored : {};
}

// Key writes happen in the order the user made them: typing a key stores it
// after every character, and a slow early write must not land last.
let secretQueue: Promise<unknown> = Promise.resolve();

function queued<T>(step: () => Promise<T>): Promise<T> {
  const next = secretQueue.then(step, step);
  secretQueue = next.catch(() => undefined);
  return next;
}

export async function loadLinkServiceConfig(secrets: SecretStore = hostSecretStore): Promise<LinkServiceConfig> {
  const ai = readAiConfig();
  const link = isObject(ai.link) ? ai.link : {};
  const stored = typeof link.serviceUrl === 'string' ? trimServiceUrl(link.serviceUrl) : '';
  const serviceUrl = stored !== '' ? stored : defaultLinkServiceConfig.serviceUrl;

  const legacy = typeof link.adminKey === 'string' ? trimText(link.adminKey) : '';
  if (legacy !== '') {
    try {
      await queued(() => secrets.write(linkAdminKeySecretName, legacy));
    } catch {
      // Left where it is, and tried again at the next load.
      return { serviceUrl, adminKey: legacy };
    }
    // Read again: the object may have changed while the key was written.
    const latest = readAiConfig();
    const latestLink = isObject(latest.link) ? { ...latest.link } : {};
    delete latestLink.adminKey;
    storageSetJson(storageKeys.velmoraAiConfig, { ...latest, link: latestLink });
    return { serviceUrl, adminKey: legacy };
  }

  let adminKey = '';
  try {
    adminKey = trimText((await queued(() => secrets.read(linkAdminKeySecretName))) ?? '');
  } catch {
    adminKey = '';
  }
  return { serviceUrl, adminKey };
}

/**
 * The address goes into the AI settings (every other member kept); the key
 * into the secret store, an empty one deleting it. Completes when both are
 * done; a failed key write is passed on.
 */
export async function saveLinkServiceConfig(config: LinkServiceConfig, secrets: SecretStore = hostSecretStore): Promise<void> {
  const ai = readAiConfig();
  storageSetJson(storageKeys.velmoraAiConfig, { ...ai, link: { serviceUrl: trimServiceUrl(config.serviceUrl) } });
  const key = trimText(config.adminKey);
  await queued(() => (key !== '' ? secrets.write(linkAdminKeySecretName, key) : secrets.remove(linkAdminKeySecretName)));
}
