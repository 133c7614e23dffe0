// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { storageKeys } from '../../host/storage';
import {
  defaultLinkServiceConfig,
  linkAdminKeySecretName,
  loadLinkServiceConfig,
  saveLinkServiceConfig,
  trimServiceUrl,
  type SecretStore,
} from './linkConfig';

/** A secret store that keeps values in memory and can be told to refuse. */
function secretDouble(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  const calls: string[] = [];
  let refuse = false;
  let delayFirstWrite = 0;
  const store: SecretStore = {
    async read(name) {
      calls.push(`read ${name}`);
      if (refuse) throw new Error('钥匙串锁着');
      return values.get(name) ?? null;
    },
    async write(name, value) {
      calls.push(`write ${name}`);
      if (delayFirstWrite > 0) {
        const wait = delayFirstWrite;
        delayFirstWrite = 0;
        await new Promise((r) => setTimeout(r, wait));
      }
      if (refuse) throw new Error('钥匙串锁着');
      values.set(name, value);
    },
    async remove(name) {
      calls.push(`remove ${name}`);
      if (refuse) throw new Error('钥匙串锁着');
      values.delete(name);
    },
  };
  return {
    store,
    values,
    calls,
    refuse: (on: boolean) => (refuse = on),
    slowFirstWrite: (ms: number) => (delayFirstWrite = ms),
  };
}

const stored = () => JSON.parse(localStorage.getItem(storageKeys.velmoraAiConfig) ?? 'null');
const store = (value: unknown) => localStorage.setItem(storageKeys.velmoraAiConfig, JSON.stringify(value));

beforeEach(() => localStorage.clear());

describe('trimServiceUrl', () => {
  it.each([
    ['  https://s.test///  ', 'https://s.test'],
    ['https://s.test/base/', 'https://s.test/base'],
    ['\u3000', ''],
    ['/', ''],
    ['not checked at all', 'not checked at all'],
  ])('%j → %j', (input, output) => expect(trimServiceUrl(input)).toBe(output));
});

describe('the link settings', () => {
  it('reads the default address and no key when nothing is stored or the store refuses', async () => {
    const secrets = secretDouble();
    secrets.refuse(true);
    expect(await loadLinkServiceConfig(secrets.store)).toEqual({ serviceUrl: defaultLinkServiceConfig.serviceUrl, adminKey: '' });
    store({ link: { serviceUrl: '   ' } });
    expect((await loadLinkServiceConfig(secrets.store)).serviceUrl).toBe(defaultLinkServiceConfig.serviceUrl);
    store('not an object');
    expect((await loadLinkServiceConfig(secrets.store)).serviceUrl).toBe(defaultLinkServiceConfig.serviceUrl);
  });

  it('saves the address into the AI settings, keeps their other members, and never stores the key there', async () => {
    store({ llm: { baseUrl: 'http://127.0.0.1:11434/v1', model: 'qwen' }, pipelineRoot: '/p', python: 'python3', link: { serviceUrl: 'old' } });
    const secrets = secretDouble();
    await saveLinkServiceConfig({ serviceUrl: ' https://s.test/ ', adminKey: '  k-1 ' }, secrets.store);
    expect(stored()).toEqual({ llm: { baseUrl: 'http://127.0.0.1:11434/v1', model: 'qwen' }, pipelineRoot: '/p', python: 'python3', link: { serviceUrl: 'https://s.test' } });
    expect(JSON.stringify(localStorage)).not.toContain('k-1');
    expect(secrets.values.get(linkAdminKeySecretName)).toBe('k-1');
    expect(await loadLinkServiceConfig(secrets.store)).toEqual({ serviceUrl: 'https://s.test', adminKey: 'k-1' });
  });

  it('deletes the stored key when an empty one is saved', async () => {
    const secrets = secretDouble({ [linkAdminKeySecretName]: 'k-1' });
    await saveLinkServiceConfig({ serviceUrl: '', adminKey: '  ' }, secrets.store);
    expect(secrets.values.has(linkAdminKeySecretName)).toBe(false);
    expect(stored()).toEqual({ link: { serviceUrl: '' } });
  });

  it('passes a refused key write on and leaves the old key', async () => {
    const secrets = secretDouble({ [linkAdminKeySecretName]: 'old' });
    secrets.refuse(true);
    await expect(saveLinkServiceConfig({ serviceUrl: 'https://s.test', adminKey: 'new' }, secrets.store)).rejects.toThrow('钥匙串锁着');
    expect(secrets.values.get(linkAdminKeySecretName)).toBe('old');
  });

  it('stores keys in the order they were typed, however long one write takes', async () => {
    const secrets = secretDouble();
    secrets.slowFirstWrite(50);
    await Promise.all(['a', 'ab', 'abc'].map((k) => saveLinkServiceConfig({ serviceUrl: '', adminKey: k }, secrets.store)));
    expect(secrets.values.get(linkAdminKeySecretName)).toBe('abc');
  });

  it('moves a legacy key out of local storage only once the secret write succeeded', async () => {
    store({ llm: { model: 'm' }, link: { serviceUrl: 'https://s.test', adminKey: ' legacy ' } });
    const secrets = secretDouble();
    secrets.refuse(true);
    expect(await loadLinkServiceConfig(secrets.store)).toEqual({ serviceUrl: 'https://s.test', adminKey: 'legacy' });
    expect(stored().link.adminKey).toBe(' legacy ');

    secrets.refuse(false);
    expect(await loadLinkServiceConfig(secrets.store)).toEqual({ serviceUrl: 'https://s.test', adminKey: 'legacy' });
    expect(secrets.values.get(linkAdminKeySecretName)).toBe('legacy');
    expect(stored()).toEqual({ llm: { model: 'm' }, link: { serviceUrl: 'https://s.test' } });
    // Later loads read the secret store.
    secrets.calls.length = 0;
    expect((await loadLinkServiceConfig(secrets.store)).adminKey).toBe('legacy');
    expect(secrets.calls).toEqual([`read ${linkAdminKeySecretName}`]);
  });
});
