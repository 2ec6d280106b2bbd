import { beforeEach, expect, test, vi } from 'vitest';

const host = vi.hoisted(() => ({ port: vi.fn<() => Promise<number>>() }));
vi.mock('./host', () => ({
  invoke: (cmd: string) => (cmd === 'get_server_port' ? host.port() : Promise.reject(`Command ${cmd} not found`)),
}));

import { StowlineApi } from './StowlineApi';

// The service as the client reaches it: replies by path, every request noted.
type Answer = { status?: number; body?: unknown; raw?: string } | Error;
let replies: Record<string, Answer>;
let requests: { url: string; init: RequestInit }[];

beforeEach(() => {
  vi.restoreAllMocks();
  replies = {};
  requests = [];
  host.port.mockReset().mockResolvedValue(4242);
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    requests.push({ url, init });
    const answer = replies[new URL(url).pathname.replace('/api/v1', '')] ?? { status: 404, body: {} };
    if (answer instanceof Error) throw answer;
    const text = answer.raw ?? JSON.stringify(answer.body);
    return new Response(answer.status === 204 ? null : text, { status: answer.status ?? 200 });
  });
  for (const level of ['log', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

test('the base comes from the service port, once; a failed port read falls back to 12346', async () => {
  const api = new StowlineApi();
  await expect(api.getApiBaseUrl()).resolves.toBe('http://127.0.0.1:4242/api/v1');
  await api.getApiBaseUrl();
  expect(host.port).toHaveBeenCalledTimes(1);
  host.port.mockRejectedValue('Port not found in config file');
  await expect(new StowlineApi().getApiBaseUrl()).resolves.toBe('http://127.0.0.1:12346/api/v1');
  expect(console.error).toHaveBeenCalledWith('Error fetching port from backend:', 'Port not found in config file');
});

test.each([
  [{ body: { result: [{ Package: 'a' }] } }, [{ Package: 'a' }]],
  [{ body: { result: [] } }, []],
  [{ body: { result: null } }, []],
  [{ body: {} }, []],
])('installed packages from %j', async (reply, list) => {
  replies['/installed-pkg-list'] = reply;
  await expect(new StowlineApi().getInstalledPackages()).resolves.toEqual(list);
  expect(requests[0]!.init).toEqual({ headers: { 'Content-Type': 'application/json' } });
});

test.each([
  [{ body: { updateAvailable: true } }, true],
  [{ body: { updateAvailable: false } }, false],
  [{ body: {} }, false],
])('update check on %j', async (reply, available) => {
  replies['/available-update'] = reply;
  await expect(new StowlineApi().checkForUpdate()).resolves.toBe(available);
});

test.each([
  ['a status outside 2xx', { status: 500, body: {} }, 'HTTP error! status: 500'],
  ['a body that is not JSON', { raw: 'oops' }, ''],
  ['204 without a body', { status: 204 }, ''],
  ['a transport failure', new TypeError('Load failed'), 'Load failed'],
])('%s fails the request after its log lines', async (_, reply, message) => {
  replies['/sdk-path'] = reply;
  const failure = new StowlineApi().getSdkPath();
  await expect(failure).rejects.toThrow(message || /./);
  const logged = vi.mocked(console.error).mock.calls.map((c) => c[0]);
  expect(logged).toEqual(['Error fetching /sdk-path:', 'Error fetching SDK path:']);
});

test('the SDK operations send nothing', async () => {
  const api = new StowlineApi();
  await expect(api.installSdk()).resolves.toEqual({ status: 'ok', message: 'SDK installation for version null started' });
  await expect(api.uninstallSdk('9.0')).resolves.toEqual({
    status: 'ok',
    message: 'SDK uninstallation for version 9.0 started',
  });
  await expect(api.initializeSdk()).resolves.toEqual({ status: 'ok', message: 'SDK initialization started' });
  expect(requests).toEqual([]);
});

const KORVO = 'https://host/sdk/korvostudio/official/';
const TV = 'https://host/btv_ext_public/';
const sent = () => requests.map((r) => `${r.init.method ?? 'GET'} ${new URL(r.url).pathname}`);

test.each([
  ['an invalid Korvo URL, whatever the TV URL', 'https://host/x', 'bad', 'Invalid Korvo repository URL: https://host/x', []],
  ['an invalid TV URL', KORVO, 'https://host/tv', 'Invalid TV repository URL: https://host/tv', []],
])('%s sends nothing', async (_, korvo, tv, message, requested) => {
  await expect(new StowlineApi().applyRepositoryUrl(korvo, tv)).rejects.toThrow(message);
  expect(sent()).toEqual(requested);
});

test.each([
  ['a server TV URL', TV, {}, 'Repository configuration applied successfully',
    ['POST /api/v1/sdk-repository-infos', 'POST /api/v1/sdk-start-reset', 'POST /api/v1/sdk-init']],
  ['a TV archive', '/home/me/tv.zip', { '/update-tv-zip': { body: { message: 'TV SDK updated' } } },
    'Repository configuration applied successfully - TV SDK updated',
    ['POST /api/v1/sdk-repository-infos', 'POST /api/v1/update-tv-zip', 'POST /api/v1/sdk-start-reset',
      'POST /api/v1/sdk-init']],
  ['a TV archive whose update fails', '/home/me/tv.zip', { '/update-tv-zip': { status: 500 } },
    'Repository configuration applied successfully',
    ['POST /api/v1/sdk-repository-infos', 'POST /api/v1/update-tv-zip', 'POST /api/v1/sdk-start-reset',
      'POST /api/v1/sdk-init']],
  ['"zip" inside a TV URL', 'https://host/zipped/', {}, 'Repository configuration applied successfully',
    ['POST /api/v1/sdk-repository-infos', 'POST /api/v1/sdk-start-reset', 'POST /api/v1/sdk-init']],
] as const)('applying %s', async (_, tv, extra, message, requested) => {
  Object.assign(replies, {
    '/sdk-repository-infos': { body: { status: 'success' } },
    '/sdk-start-reset': { body: {} },
    '/sdk-init': { body: {} },
    ...extra,
  });
  await expect(new StowlineApi().applyRepositoryUrl(KORVO, tv)).resolves.toEqual({ status: 'ok', message });
  expect(sent()).toEqual(requested);
  expect(JSON.parse(requests[0]!.init.body as string)).toEqual({ updateUrl: KORVO, updateTvUrl: tv });
  const init = JSON.parse(requests.at(-1)!.init.body as string);
  expect(Object.keys(init)).toEqual(['platform', 'proxy']);
  expect(init.proxy).toBeNull();
});

test('a failed reset ends the apply before the init', async () => {
  replies['/sdk-repository-infos'] = { body: {} };
  replies['/sdk-start-reset'] = { status: 503, body: {} };
  await expect(new StowlineApi().applyRepositoryUrl(KORVO, TV)).rejects.toThrow('HTTP error! status: 503');
  expect(sent()).toEqual(['POST /api/v1/sdk-repository-infos', 'POST /api/v1/sdk-start-reset']);
  expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toEqual([
    'Error fetching /sdk-start-reset:',
    'Failed to reset SDK:',
    'Error applying repository URLs:',
  ]);
});
