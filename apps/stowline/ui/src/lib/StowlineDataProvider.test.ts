import { beforeEach, describe, expect, test, vi } from 'vitest';
import {
  DEFAULT_IOT_REPOSITORY_URL,
  DEFAULT_KORVO_REPOSITORY_URL,
  DEFAULT_TV_REPOSITORY_URL,
} from './settings';

// The host as the provider sees it: commands answered from a table, events delivered by hand.
const host = vi.hoisted(() => ({
  answers: new Map<string, (args: Record<string, unknown>) => unknown>(),
  calls: [] as [string, Record<string, unknown>][],
  handlers: new Map<string, ((e: { payload: unknown }) => void)[]>(),
  dialog: vi.fn(),
}));
vi.mock('./host', () => ({
  invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
    host.calls.push([cmd, args]);
    const answer = host.answers.get(cmd);
    if (!answer) throw `Command ${cmd} not found`;
    return answer(args);
  },
  listen: async (name: string, handler: (e: { payload: unknown }) => void) => {
    host.handlers.set(name, [...(host.handlers.get(name) ?? []), handler]);
    return () => {};
  },
  openFileDialog: host.dialog,
}));

import {
  applyRepositoryFailureMessage,
  StowlineDataProvider,
  toRepositoryUrls,
  unwrapList,
  unwrapResult,
} from './StowlineDataProvider';

const fail = (text: unknown) => () => {
  throw text;
};
const deliver = (name: string, payload: unknown) => host.handlers.get(name)?.forEach((h) => h({ payload }));

beforeEach(() => {
  host.answers.clear();
  host.calls.length = 0;
  host.handlers.clear();
  host.dialog.mockReset();
  vi.restoreAllMocks();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('repository apply failures', () => {
  test.each([
    ['Invalid TV repository URL: x', 'Invalid TV repository URL: x'],
    ['Invalid Korvo repository URL: y', 'Invalid Korvo repository URL: y'],
    ['NetworkError when attempting to fetch', 'Network error: Please check your connection and try again.'],
    ['no network', 'Network error: Please check your connection and try again.'],
    ['Network down', 'Operation failed: Network down'],
    ['Failed to start SDK reset: gone', 'SDK reset failed: Failed to start SDK reset: gone'],
    ['Failed to initialize SDK with status: 500', 'SDK reset failed: Failed to initialize SDK with status: 500'],
    ['Failed to set repository config: refused', 'Operation failed: Failed to set repository config: refused'],
    [new Error('Invalid thing'), 'Invalid thing'],
    [new Error('boom'), 'Operation failed: boom'],
    [undefined, 'An unknown error occurred while applying repository URLs.'],
    [{ code: 1 }, 'An unknown error occurred while applying repository URLs.'],
  ])('%j gives %j', (failure, message) => {
    expect(applyRepositoryFailureMessage(failure)).toBe(message);
  });

  test('applyRepositoryUrl answers a result either way', async () => {
    const provider = new StowlineDataProvider();
    host.answers.set('apply_repository_url', () => 'applied');
    await expect(provider.applyRepositoryUrl('k', 't')).resolves.toEqual({ success: true, message: 'applied' });
    expect(host.calls.at(-1)).toEqual(['apply_repository_url', { korvoUrl: 'k', tvUrl: 't' }]);
    host.answers.set('apply_repository_url', fail('Invalid TV repository URL: t'));
    await expect(provider.applyRepositoryUrl('k', 't')).resolves.toEqual({
      success: false,
      message: 'Invalid TV repository URL: t',
    });
  });
});

test.each([
  [{ korvo_repository_url: 'a', tv_repository_url: 'b', iot_repository_url: 'c' }, ['a', 'b', 'c']],
  [{ korvo_repository_url: 'a', tv_repository_url: 'b', iot_repository_url: '' }, ['a', 'b', DEFAULT_IOT_REPOSITORY_URL]],
  [{ korvo_repository_url: '', korvoRepositoryUrl: 'k', tvRepositoryUrl: 't' }, ['k', 't', DEFAULT_IOT_REPOSITORY_URL]],
  [{ korvo_repository_url: '', korvoRepositoryUrl: '' }, ['', '', DEFAULT_IOT_REPOSITORY_URL]],
  [null, ['', '', DEFAULT_IOT_REPOSITORY_URL]],
])('repository configuration %j', (answer, [korvo, tv, iot]) => {
  expect(toRepositoryUrls(answer)).toEqual({ korvoRepositoryUrl: korvo, tvRepositoryUrl: tv, iotRepositoryUrl: iot });
});

test('a failed repository configuration read answers the defaults', async () => {
  await expect(new StowlineDataProvider().getRepositoryConfig()).resolves.toEqual({
    korvoRepositoryUrl: DEFAULT_KORVO_REPOSITORY_URL,
    tvRepositoryUrl: DEFAULT_TV_REPOSITORY_URL,
    iotRepositoryUrl: DEFAULT_IOT_REPOSITORY_URL,
  });
});

test.each([
  [[1, 2], [1, 2], false],
  [{ result: [3] }, [3], false],
  [{ result: 'x', data: [4] }, [4], false],
  [{ result: [5], data: [6] }, [5], false],
  [{ data: 'x' }, [], true],
  ['text', [], true],
  [null, [], true],
])('list answer %j gives %j', (answer, list, warned) => {
  expect(unwrapList(answer, 'tag')).toEqual(list);
  expect(vi.mocked(console.warn).mock.calls.length > 0).toBe(warned);
});

test.each([
  [{ result: { success: true, message: 'm' } }, { success: true, message: 'm' }],
  [{ result: null, success: false, message: 'n' }, { result: null, success: false, message: 'n' }],
  [{ result: false, success: true, message: 'f' }, { result: false, success: true, message: 'f' }],
  [{ result: 0, success: true, message: 'z' }, { result: 0, success: true, message: 'z' }],
  [{ result: '', success: true, message: 'e' }, { result: '', success: true, message: 'e' }],
  [{ success: true, message: 'plain' }, { success: true, message: 'plain' }],
  [null, null],
])('write answer %j gives %j', (answer, result) => {
  expect(unwrapResult(answer, 'tag')).toEqual(result);
});

describe('the provider', () => {
  test.each([
    [['9.0', 'TV'], { version: '9.0', label: 'TV' }],
    [['', 'TV'], { version: null, label: 'TV' }],
    [[undefined, undefined], { version: null, label: null }],
    [['10.0', ''], { version: '10.0', label: null }],
  ])('installSdk%j sends %j', async (args, sent) => {
    host.answers.set('install_sdk', () => 'done');
    host.answers.set('get_sdk_status', () => ({ result: [] }));
    await new StowlineDataProvider().installSdk(...(args as [string, string]));
    expect(host.calls[0]).toEqual(['install_sdk', sent]);
  });

  test('a failed load keeps the held data and tells no listener', async () => {
    const provider = new StowlineDataProvider();
    const listener = vi.fn();
    provider.onStowlineDataChange(listener);
    await expect(provider.getStowlineData()).resolves.toEqual({ packages: [], sdkStatus: null });
    host.answers.set('get_installed_packages', () => [{ id: 'a' }]);
    host.answers.set('get_sdk_status', () => ({ result: [1] }));
    const loaded = await provider.getStowlineData();
    expect(loaded).toEqual({ packages: [{ id: 'a' }], sdkStatus: { result: [1] } });
    host.answers.set('get_installed_packages', fail('down'));
    host.answers.set('get_sdk_status', () => ({ result: [2] }));
    await expect(provider.getStowlineData()).resolves.toBe(loaded);
    expect(loaded.sdkStatus).toEqual({ result: [1] });
    expect(listener).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith('Failed to fetch stowline data:', 'down');
  });

  test('listeners get copies; each removal takes one registration', async () => {
    const provider = new StowlineDataProvider();
    const listener = vi.fn();
    const offA = provider.onStowlineDataChange(listener);
    const offB = provider.onStowlineDataChange(listener);
    host.answers.set('get_installed_packages', () => [{ id: 'p' }]);
    await provider.refreshPackages();
    expect(listener).toHaveBeenCalledTimes(2);
    expect(listener.mock.calls[0]![0]).toEqual({ packages: [{ id: 'p' }], sdkStatus: null });
    expect(listener.mock.calls[0]![0]).not.toBe(listener.mock.calls[1]![0]);
    offA();
    provider.notifyChange();
    expect(listener).toHaveBeenCalledTimes(3);
    offA();
    provider.notifyChange();
    expect(listener).toHaveBeenCalledTimes(3);
    offB();
    const once = vi.fn();
    const offOnce = provider.onStowlineDataChange(once);
    offOnce();
    offOnce();
    provider.notifyChange();
    expect(once).not.toHaveBeenCalled();
    expect(listener).toHaveBeenCalledTimes(3);
  });

  test('progress and update-available events reach their listeners; an update check reaches none', async () => {
    const provider = new StowlineDataProvider();
    const progress = vi.fn();
    const update = vi.fn();
    provider.onProgressChange(progress);
    provider.onUpdateAvailable(update);
    await Promise.resolve();
    const payload = { process_id: 'p', progress: 3 };
    deliver('progress', payload);
    expect(progress).toHaveBeenCalledWith(payload);
    host.answers.set('check_for_update', () => true);
    await expect(provider.checkForUpdate()).resolves.toBe(true);
    expect(update).not.toHaveBeenCalled();
    deliver('update-available', { available: true, message: 'New updates', extra: 1 });
    expect(update).toHaveBeenCalledWith({ available: true, message: 'New updates' });
  });

  test.each([
    ['a command error text', 'Failed to add extension SDK: refused', 'Failed to add extension SDK'],
    ['an error object', new Error('thrown here'), 'thrown here'],
  ])('an extension write failing with %s answers its fallback', async (_, failure, message) => {
    host.answers.set('add_extension_sdk', fail(failure));
    await expect(new StowlineDataProvider().addExtensionSdk('n', 'r')).resolves.toEqual({ success: false, message });
  });

  test.each([
    [null, { filePath: '', cancelled: true }],
    ['/tmp/ext.zip', { filePath: '/tmp/ext.zip', cancelled: false }],
  ])('the archive dialog answering %j', async (chosen, result) => {
    host.dialog.mockResolvedValue(chosen);
    await expect(new StowlineDataProvider().browseExtensionZipFile()).resolves.toEqual(result);
    expect(host.dialog).toHaveBeenCalledWith({
      multiple: false,
      filters: [{ name: 'Extension Archive', extensions: ['zip'] }],
    });
  });

  test.each([
    ['all three', { korvo_versions: ['10.0'], tv_versions: ['9.0'], installed_versions: { '9.0-TV': true } },
      { korvoVersions: ['10.0'], tvVersions: ['9.0'], installedVersions: { '9.0-TV': true } }],
    ['no Korvo list', { tv_versions: ['9.0'], installed_versions: {} },
      { korvoVersions: [], tvVersions: ['9.0'], installedVersions: {} }],
    ['no TV list, no map', { korvo_versions: ['10.0'] },
      { korvoVersions: ['10.0'], tvVersions: [], installedVersions: undefined }],
    ['lists that are no lists', { korvo_versions: '10.0', tv_versions: null, installed_versions: [] },
      { korvoVersions: [], tvVersions: [], installedVersions: undefined }],
    ['an answer that is no object', null, { korvoVersions: [], tvVersions: [], installedVersions: undefined }],
  ])('versions answer with %s', async (_, answer, view) => {
    host.answers.set('get_available_platform_versions_with_status', () => answer);
    await expect(new StowlineDataProvider().getAvailablePlatformVersionsWithStatus()).resolves.toEqual(view);
    host.answers.delete('get_available_platform_versions_with_status');
  });

  test('failing reads answer their fallbacks', async () => {
    const provider = new StowlineDataProvider();
    await expect(provider.getAvailablePlatformVersionsWithStatus()).resolves.toEqual({
      korvoVersions: [],
      tvVersions: [],
      installedVersions: {},
    });
    await expect(provider.getExtensionSdkData()).resolves.toEqual([]);
    await expect(provider.refreshExtensionSdk()).resolves.toEqual({ loaded: [], errors: [] });
    await expect(provider.checkForUpdate()).rejects.toBe('Command check_for_update not found');
  });
});
