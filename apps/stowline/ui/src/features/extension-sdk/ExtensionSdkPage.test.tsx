import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { ExtensionPackageInfo, OperationResult } from '../../lib/types';
import { extension } from '../../test/extensions';
import { focused, pressKey, rests } from '../../test/keyboard';
import { pointerDown } from '../../test/pointer';
import { ExtensionSdkPage } from './ExtensionSdkPage';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((res) => {
    resolve = res;
  });
  return { promise, resolve };
}

const pkg = (packageName: string, extra: Partial<ExtensionPackageInfo> = {}): ExtensionPackageInfo => ({
  packageName,
  version: '1.0',
  description: null,
  extensionServer: 'srv',
  extensionName: 'ext',
  installed: false,
  baseURL: '',
  fileName: '',
  size: null,
  license: null,
  label: null,
  depends: null,
  attribute: 'root',
  path: null,
  ...extra,
});

function setup(overrides: Record<string, unknown> = {}) {
  const provider = {
    getExtensionSdkData: vi.fn(async () => [extension('a'), extension('b', { activate: 'TRUE', repotype: 'file' })]),
    getExtensionSdkPackages: vi.fn(async () => [pkg('p1'), pkg('p2')]),
    addExtensionSdk: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Added' })),
    modifyExtensionSdk: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Saved' })),
    removeExtensionSdk: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Removed' })),
    toggleExtensionSdkActivation: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Toggled' })),
    refreshExtensionSdk: vi.fn(async () => ({ loaded: [], errors: [] })),
    installExtensionPackage: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Installed' })),
    uninstallExtensionPackage: vi.fn(async (): Promise<OperationResult> => ({ success: true, message: 'Uninstalled' })),
    browseExtensionZipFile: vi.fn(async () => ({ filePath: '', cancelled: true })),
    ...overrides,
  };
  render(<ExtensionSdkPage dataProvider={provider as unknown as StowlineDataProvider} sdkStatus={{}} />);
  return provider;
}

const type = (placeholder: string, value: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value } });

test('Add cannot be sent twice, and a refused add keeps the dialog with what was typed', async () => {
  const answer = deferred<OperationResult>();
  const provider = setup({ addExtensionSdk: vi.fn(() => answer.promise) });
  await screen.findByText('Ext a');
  fireEvent.click(screen.getByTitle('Add Extension'));
  type('Enter extension name', ' Mine ');
  type('Enter URL or browse for .zip file', 'https://x.example/');
  fireEvent.click(screen.getByRole('button', { name: 'Add' }));
  fireEvent.click(screen.getByRole('button', { name: 'Add' }));
  expect(provider.addExtensionSdk).toHaveBeenCalledTimes(1);
  expect(provider.addExtensionSdk).toHaveBeenCalledWith(' Mine ', 'https://x.example/');
  await act(async () => answer.resolve({ success: false, message: 'Extension already exists' }));
  expect(screen.getByText('Extension already exists')).toBeTruthy();
  expect((screen.getByPlaceholderText('Enter extension name') as HTMLInputElement).value).toBe(' Mine ');
  expect((screen.getByRole('button', { name: 'Add' }) as HTMLButtonElement).disabled).toBe(false);
});

test.each([
  ['blank name', '   ', 'https://x.example/', 'Name and Repository URL cannot be empty.'],
  ['answer without an object', 'Mine', 'https://x.example/', 'Operation failed'],
])('a confirm that fails on a %s says so', async (_n, name, repository, text) => {
  const provider = setup({ addExtensionSdk: vi.fn(async () => null) });
  await screen.findByText('Ext a');
  fireEvent.click(screen.getByTitle('Add Extension'));
  type('Enter extension name', name);
  type('Enter URL or browse for .zip file', repository);
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Add' })));
  expect(screen.getByText(text)).toBeTruthy();
  expect(screen.getByText('Add Extension', { selector: 'h3' })).toBeTruthy();
  expect(provider.refreshExtensionSdk).not.toHaveBeenCalled();
});

test('a successful edit refreshes, reloads and closes the dialog', async () => {
  const provider = setup();
  await screen.findByText('Ext a');
  expect(screen.getByText('local cache').getAttribute('title')).toBe('https://repo.example/b/');
  fireEvent.click(screen.getAllByRole('button', { name: 'Edit' })[1]!);
  expect((screen.getByPlaceholderText('Enter URL or browse for .zip file') as HTMLInputElement).value).toBe(
    'https://repo.example/b/',
  );
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
  expect(provider.modifyExtensionSdk).toHaveBeenCalledWith('b', 'Ext b', 'https://repo.example/b/');
  expect(provider.refreshExtensionSdk).toHaveBeenCalled();
  expect(provider.getExtensionSdkPackages).toHaveBeenCalled();
  expect(screen.queryByText('Edit Extension')).toBeNull();
  expect(screen.getByText('Saved')).toBeTruthy();
});

test('activation asks for the opposite of exactly "true"', async () => {
  const provider = setup();
  await screen.findByText('Ext a');
  await act(async () => fireEvent.click(screen.getByTitle('Deactivate')));
  await act(async () => fireEvent.click(screen.getByTitle('Activate')));
  expect(provider.toggleExtensionSdkActivation.mock.calls).toEqual([
    ['a', false],
    ['b', true],
  ]);
});

test('installs running at once are tracked each on its own', async () => {
  const first = deferred<OperationResult>();
  const second = deferred<OperationResult>();
  const provider = setup({
    installExtensionPackage: vi.fn((id: string) => (id === 'p1' ? first.promise : second.promise)),
  });
  await screen.findByText('Ext a');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Packages' })));
  const [b1, b2] = screen.getAllByRole('button', { name: 'Install' });
  fireEvent.click(b1!);
  fireEvent.click(b2!);
  expect(screen.getAllByRole('button', { name: 'Installing...' })).toHaveLength(2);
  await act(async () => first.resolve({ success: true, message: 'p1 done' }));
  const stillRunning = screen.getAllByRole('button', { name: 'Installing...' });
  expect(stillRunning).toHaveLength(1);
  expect(rests(stillRunning[0]!)).toBe(true);
  await act(async () => second.resolve({ success: false, message: 'p2 failed' }));
  expect(screen.getByText('p2 failed')).toBeTruthy();
  expect(provider.installExtensionPackage).toHaveBeenCalledTimes(2);
});

test('a default extension cannot be edited or removed', async () => {
  setup({ getExtensionSdkData: vi.fn(async () => [extension('d', { is_default_extension: true })]) });
  await screen.findByText('Ext d');
  expect((screen.getByRole('button', { name: 'Edit' }) as HTMLButtonElement).disabled).toBe(true);
  expect((screen.getByRole('button', { name: 'Delete' }) as HTMLButtonElement).disabled).toBe(true);
});

test('notices leave after 5 s, each on its own timer, or at once by their close button', async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  try {
    setup({ getExtensionSdkData: vi.fn(async () => [extension('d', { is_default_extension: false })]) });
    await screen.findByText('Ext d');
    await act(async () => fireEvent.click(screen.getByTitle('Deactivate')));
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    await act(async () => fireEvent.click(screen.getByTitle('Deactivate')));
    expect(screen.getAllByText('Toggled')).toHaveLength(2);
    await act(async () => vi.advanceTimersByTimeAsync(2100));
    expect(screen.getAllByText('Toggled')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByText('Toggled')).toBeNull();
  } finally {
    vi.useRealTimers();
  }
});

// The focus moves once the commit that ends a step is over.
const settled = () => act(async () => {});
const rowOf = (name: string) => screen.getByTitle(name).closest('tr')!;

test('after a successful Add the focus is back on "Add Extension"', async () => {
  setup();
  await screen.findByText('Ext a');
  const open = screen.getByTitle('Add Extension');
  act(() => open.focus());
  pressKey(open, 'Enter');
  type('Enter extension name', 'Mine');
  type('Enter URL or browse for .zip file', 'https://x.example/');
  const add = screen.getByRole('button', { name: 'Add' });
  act(() => add.focus());
  await act(async () => pressKey(add, 'Enter'));
  await settled();
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(focused()).toBe(screen.getByTitle('Add Extension'));
});

test.each([
  ['its switch', 'Deactivate', 'toggleExtensionSdkActivation', () => within(rowOf('Ext a')).getByTitle('Deactivate')],
  // A delete makes the list anew: the focus goes to the control before it.
  ['its Delete button', 'Delete', 'removeExtensionSdk', () => screen.getByTitle('Add Extension')],
] as const)('a repository row: %s keeps the keyboard while its request runs', async (_, title, call, after) => {
  const answer = deferred<OperationResult>();
  const provider = setup({ [call]: vi.fn(() => answer.promise) });
  await screen.findByText('Ext a');
  const control = within(rowOf('Ext a')).getByTitle(title);
  act(() => control.focus());
  pressKey(control, ' ');
  expect(focused()).toBe(control);
  expect(rests(control)).toBe(true);
  pressKey(control, ' ');
  expect(provider[call]).toHaveBeenCalledTimes(1);
  await act(async () => answer.resolve({ success: true, message: 'Done' }));
  await settled();
  expect(focused()).toBe(after());
  expect(rests(focused() as HTMLElement)).toBe(false);
  if (call === 'toggleExtensionSdkActivation') {
    pressKey(control, ' ');
    expect(provider[call]).toHaveBeenCalledTimes(2);
  }
});

test.each([
  // The row stays: the focus stays on its button.
  ['a top-level row', (install: HTMLElement[]) => install[0]!, (button: HTMLElement) => button],
  // The reloaded tree is folded: the child's row is gone, the focus goes to its parent's expander.
  ['a child row', (install: HTMLElement[]) => install[2]!, () => screen.getByRole('button', { name: 'Expand' })],
])('Install on %s keeps the keyboard while it runs and after', async (_, pick, after) => {
  const answer = deferred<OperationResult>();
  setup({
    getExtensionSdkPackages: vi.fn(async () => [pkg('p1'), pkg('c', { depends: 'k' }), pkg('k', { attribute: null })]),
    installExtensionPackage: vi.fn(() => answer.promise),
  });
  await screen.findByText('Ext a');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Packages' })));
  fireEvent.click(screen.getByRole('button', { name: 'Expand' }));
  const button = pick(screen.getAllByRole('button', { name: 'Install' }));
  act(() => button.focus());
  pressKey(button, 'Enter');
  expect(button.textContent).toBe('Installing...');
  expect(focused()).toBe(button);
  await act(async () => answer.resolve({ success: true, message: 'Installed' }));
  await settled();
  expect(focused()).toBe(after(button));
});

const buttonNamed = (name: string) => () => screen.getByRole('button', { name });
const pointerPress = (element: HTMLElement) => {
  pointerDown(element);
  fireEvent.click(element);
};

test.each([
  ['from the keyboard', 'p1', (close: HTMLElement) => pressKey(close, 'Enter'), buttonNamed('p1')],
  ['by the pointer', 'p1', pointerPress, buttonNamed('p1')],
  // A reload folded the tree meanwhile: the child's label is gone, the focus goes to its parent's expander.
  ['after a reload took its label away', 'k', (close: HTMLElement) => pressKey(close, ' '), buttonNamed('Expand')],
] as const)('closing the package details %s gives the focus back to the tree', async (_, name, close, after) => {
  setup({
    getExtensionSdkPackages: vi.fn(async () => [pkg('p1'), pkg('c', { depends: 'k' }), pkg('k', { attribute: null })]),
  });
  await screen.findByText('Ext a');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Packages' })));
  fireEvent.click(screen.getByRole('button', { name: 'Expand' }));
  const label = screen.getByRole('button', { name });
  act(() => label.focus());
  pressKey(label, 'Enter');
  const closeButton = screen.getByRole('button', { name: 'Close package details' });
  act(() => closeButton.focus());
  if (name === 'k') await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Install' })[0]!));
  close(closeButton);
  await settled();
  expect(screen.queryByText('Package Details')).toBeNull();
  expect(focused()).toBe(after());
});
