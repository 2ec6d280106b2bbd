// Runs the page-global scripts in a bare JavaScript context standing in for a page:
// node globals_test.mjs core.js dialog.js ... (core first, then the extensions a program injects)
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import vm from 'node:vm';

const files = process.argv.slice(2);
const names = files.map((f) => basename(f, '.js'));
assert.equal(names[0], 'core', 'the core API first');
// The calls below go through these extensions; every program injects them.
for (const needed of ['dialog', 'log', 'opener']) assert.ok(names.includes(needed), `${needed} is injected`);
const scripts = files.map((f) => readFileSync(f, 'utf8'));
const HERE = dirname(fileURLToPath(import.meta.url));

const CORE = ['app', 'core', 'dpi', 'event', 'image', 'menu', 'mocks', 'path', 'tray', 'webview', 'webviewWindow', 'window'];
const EXTENSIONS = names.slice(1);
// The extensions of the folder that this program leaves out.
const LEFT_OUT = readdirSync(HERE)
  .filter((f) => f.endsWith('.js'))
  .map((f) => basename(f, '.js'))
  .filter((n) => !names.includes(n));

// A page whose host bridge records every call and refuses what the grants refuse.
function page(refused = []) {
  const calls = [];
  const sandbox = { console };
  sandbox.window = sandbox;
  sandbox.__HOST_INTERNALS__ = Object.freeze({
    label: 'main',
    invoke(cmd, args) {
      calls.push([cmd, args]);
      if (refused.includes(cmd)) return Promise.reject(`Command ${cmd} not allowed by ACL`);
      return Promise.resolve(null);
    },
    listen(event) {
      calls.push(['plugin:event|listen', { event }]);
      return Promise.resolve(() => {});
    },
    once(event) {
      calls.push(['plugin:event|listen', { event }]);
      return Promise.resolve(() => {});
    },
  });
  const context = vm.createContext(sandbox);
  return { context, calls, run: (text) => vm.runInContext(text, context) };
}

async function main() {
  // Without the core API the extensions install nothing and raise nothing.
  {
    const p = page();
    for (const s of scripts.slice(1)) p.run(s);
    assert.equal(p.context.__HOST__, undefined);
  }

  // Each load (a reload is a fresh one) installs the whole API again.
  for (let load = 0; load < 2; load++) {
    const p = page(['plugin:log|log']);
    for (const s of scripts) p.run(s);
    const api = p.context.__HOST__;
    assert.deepEqual(Object.keys(api).sort(), [...CORE].sort(), 'twelve enumerable core members');
    for (const name of LEFT_OUT) assert.equal(api[name], undefined, `no ${name} member`);
    for (const name of EXTENSIONS) {
      const d = Object.getOwnPropertyDescriptor(api, name);
      assert.ok(d, `member ${name}`);
      assert.deepEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
      const before = api[name];
      p.run(`window.__HOST__.${name} = 42;`);
      assert.equal(api[name], before, `${name} stays after an assignment`);
      assert.throws(() => p.run(`'use strict'; window.__HOST__.${name} = 42;`), (e) => e.name === 'TypeError');
    }

    // Calls reach the host under their command keys.
    p.calls.length = 0;
    await api.window.getCurrentWindow().isMaximized();
    await api.window.getCurrentWindow().setTitle('x');
    await api.dialog.open({ multiple: false });
    await api.opener.openUrl('https://example.org/');
    await api.opener.openPath('/tmp');
    await api.event.emit('sdk-operation-in-progress', { inProgress: true });
    await api.core.invoke('get_installed_packages');
    // Compared as they go over the bridge: as JSON.
    assert.deepEqual(JSON.parse(JSON.stringify(p.calls)), [
      ['plugin:window|is_maximized', { label: 'main' }],
      ['plugin:window|set_title', { label: 'main', value: 'x' }],
      ['plugin:dialog|open', { options: { multiple: false } }],
      ['plugin:opener|open_url', { url: 'https://example.org/' }],
      ['plugin:opener|open_path', { path: '/tmp' }],
      ['plugin:event|emit', { event: 'sdk-operation-in-progress', payload: { inProgress: true } }],
      ['get_installed_packages', {}],
    ]);

    // The log functions are refused by the gate; attaching a logger only listens.
    for (const level of ['trace', 'debug', 'info', 'warn', 'error']) {
      await assert.rejects(api.log[level]('hello'), (e) => e === 'Command plugin:log|log not allowed by ACL');
    }
    const detach = await api.log.attachConsole();
    assert.equal(typeof detach, 'function');

    // Mocks answer in the page and are cleared again.
    api.mocks.mockIPC((cmd) => (cmd === 'plugin:app|name' ? 'mocked' : null));
    assert.equal(await api.app.getName(), 'mocked');
    api.mocks.clearMocks();
    assert.equal(await api.app.getName(), null);
  }

  // A page without the host bridge still gets the API; its calls fail cleanly.
  {
    const sandbox = { console };
    sandbox.window = sandbox;
    const context = vm.createContext(sandbox);
    for (const s of scripts) vm.runInContext(s, context);
    await assert.rejects(context.__HOST__.app.getName());
  }
  // The page globals and the module API name the host's events alike, and a
  // window made at run time reports its creation under that one name.
  {
    const module = await import(pathToFileURL(join(HERE, '..', 'index.js')).href);
    const p = page();
    for (const s of scripts) p.run(s);
    const api = p.context.__HOST__;
    assert.deepEqual({ ...api.event.HostEvent }, { ...module.HostEvent });
    p.calls.length = 0;
    new api.webviewWindow.WebviewWindow('repository', { url: '/repository' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    const emitted = p.calls.filter(([cmd]) => cmd === 'plugin:event|emit_to').map(([, args]) => args.event);
    assert.deepEqual(emitted, [module.HostEvent.WEBVIEW_CREATED]);
  }
  console.log(`page globals (${names.join(', ')}): ok`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
