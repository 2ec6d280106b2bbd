// File-system extension: files and directories inside the program's scope.
if (window.__HOST__) {
  var __HOST_FS__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:fs|' + command, args);
    const BaseDirectory = api.path.BaseDirectory;
    const SeekMode = Object.freeze({ Start: 0, Current: 1, End: 2 });
    const bytes = (data) => Array.from(data instanceof Uint8Array ? data : new Uint8Array(data));
    const pathOf = (p) => (p instanceof URL ? p.pathname : String(p));

    class FileHandle extends api.core.Resource {
      read(buffer) {
        return call('read', { rid: this.rid, len: buffer.byteLength }).then(([data, n]) => {
          buffer.set(data.slice(0, n));
          return n === 0 && buffer.byteLength > 0 ? null : n;
        });
      }
      write(data) {
        return call('write', { rid: this.rid, data: bytes(data) });
      }
      seek(offset, whence) {
        return call('seek', { rid: this.rid, offset, whence });
      }
      stat() {
        return call('fstat', { rid: this.rid });
      }
      truncate(len) {
        return call('ftruncate', { rid: this.rid, len });
      }
      sync() {
        return call('fsync', { rid: this.rid });
      }
    }
    const handle = (rid) => new FileHandle(rid);

    async function* lines(rid) {
      for (;;) {
        const next = await call('read_text_file_lines_next', { rid });
        if (next === null || next === undefined) return;
        yield next;
      }
    }

    function watcher(command, paths, cb, options = {}) {
      const channel = new api.core.Channel((e) => cb(e));
      return call(command, { paths: [].concat(paths).map(pathOf), options, onEvent: channel }).then(
        (rid) => () => call('unwatch', { rid }),
      );
    }

    return Object.freeze({
      BaseDirectory,
      SeekMode,
      FileHandle,
      open: (path, options = {}) => call('open', { path: pathOf(path), options }).then(handle),
      create: (path, options = {}) => call('create', { path: pathOf(path), options }).then(handle),
      readFile: (path, options = {}) => call('read_file', { path: pathOf(path), options }).then((d) => new Uint8Array(d)),
      readTextFile: (path, options = {}) => call('read_text_file', { path: pathOf(path), options }),
      readTextFileLines: (path, options = {}) =>
        call('read_text_file_lines', { path: pathOf(path), options }).then((rid) => lines(rid)),
      writeFile: (path, data, options = {}) => call('write_file', { path: pathOf(path), data: bytes(data), options }),
      writeTextFile: (path, data, options = {}) => call('write_text_file', { path: pathOf(path), data: String(data), options }),
      copyFile: (from, to, options = {}) => call('copy_file', { fromPath: pathOf(from), toPath: pathOf(to), options }),
      rename: (from, to, options = {}) => call('rename', { oldPath: pathOf(from), newPath: pathOf(to), options }),
      remove: (path, options = {}) => call('remove', { path: pathOf(path), options }),
      truncate: (path, len, options = {}) => call('truncate', { path: pathOf(path), len, options }),
      stat: (path, options = {}) => call('stat', { path: pathOf(path), options }),
      lstat: (path, options = {}) => call('lstat', { path: pathOf(path), options }),
      size: (path) => call('size', { path: pathOf(path) }),
      readLink: (path, options = {}) => call('read_link', { path: pathOf(path), options }),
      readDir: (path, options = {}) => call('read_dir', { path: pathOf(path), options }),
      mkdir: (path, options = {}) => call('mkdir', { path: pathOf(path), options }),
      exists: (path, options = {}) => call('exists', { path: pathOf(path), options }),
      watch: (paths, cb, options = {}) => watcher('watch', paths, cb, Object.assign({ delayMs: 2000 }, options)),
      watchImmediate: (paths, cb, options = {}) => watcher('watch', paths, cb, options),
    });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'fs', { value: __HOST_FS__ });
}
