// The host's JavaScript API as page globals: `window.__HOST__` with one
// member per core module. Every call goes through the host bootstrap's IPC
// bridge `window.__HOST_INTERNALS__`; host commands are named "plugin:<feature>|<command>".
var __HOST_API_GLOBAL__ = (function () {
  'use strict';
  const internals = window.__HOST_INTERNALS__;
  const unavailable = () => Promise.reject('The host IPC bridge is not available in this page');
  let handler = internals ? (cmd, args) => internals.invoke(cmd, args) : unavailable;

  // ---- core: invoke, callbacks, resources, channels ----
  function invoke(cmd, args = {}) {
    return handler(cmd, args);
  }
  const plugin = (feature) => (command, args) => invoke('plugin:' + feature + '|' + command, args);

  const callbacks = new Map();
  let nextCallback = 1;
  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      if (callback) callback(data);
    });
    return id;
  }
  function runCallback(id, data) {
    const cb = callbacks.get(id);
    if (cb) cb(data);
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage || (() => {});
      this.id = transformCallback((message) => this.onmessage(message));
    }
    toJSON() {
      return '__CHANNEL__:' + this.id;
    }
  }

  class Resource {
    constructor(rid) {
      this.rid = rid;
    }
    close() {
      return invoke('plugin:resources|close', { rid: this.rid });
    }
  }

  const core = Object.freeze({
    invoke,
    transformCallback,
    runCallback,
    unregisterCallback,
    Channel,
    Resource,
    isHost: () => Boolean(internals),
  });

  // ---- dpi: logical and physical sizes and positions ----
  class LogicalSize {
    constructor(width, height) {
      this.type = 'Logical';
      this.width = width;
      this.height = height;
    }
    toPhysical(scale) {
      return new PhysicalSize(Math.round(this.width * scale), Math.round(this.height * scale));
    }
  }
  class PhysicalSize {
    constructor(width, height) {
      this.type = 'Physical';
      this.width = width;
      this.height = height;
    }
    toLogical(scale) {
      return new LogicalSize(this.width / scale, this.height / scale);
    }
  }
  class LogicalPosition {
    constructor(x, y) {
      this.type = 'Logical';
      this.x = x;
      this.y = y;
    }
    toPhysical(scale) {
      return new PhysicalPosition(Math.round(this.x * scale), Math.round(this.y * scale));
    }
  }
  class PhysicalPosition {
    constructor(x, y) {
      this.type = 'Physical';
      this.x = x;
      this.y = y;
    }
    toLogical(scale) {
      return new LogicalPosition(this.x / scale, this.y / scale);
    }
  }
  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  // ---- event ----
  // HostEvent: the table of ../events.js, put in front of this script when it is embedded.

  const bridge = () => internals || { listen: unavailable, once: unavailable };
  const event = Object.freeze({
    HostEvent,
    listen: (name, cb, options) => bridge().listen(name, cb, options),
    once: (name, cb, options) => bridge().once(name, cb, options),
    emit: (name, payload) => invoke('plugin:event|emit', { event: name, payload }),
    emitTo: (target, name, payload) =>
      invoke('plugin:event|emit_to', {
        target: typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target,
        event: name,
        payload,
      }),
  });

  // ---- app ----
  const appCmd = plugin('app');
  const app = Object.freeze({
    getVersion: () => appCmd('version'),
    getName: () => appCmd('name'),
    getHostVersion: () => appCmd('host_version'),
    getIdentifier: () => appCmd('identifier'),
    getBundleType: () => appCmd('bundle_type'),
    show: () => appCmd('app_show'),
    hide: () => appCmd('app_hide'),
    defaultWindowIcon: () => appCmd('default_window_icon').then((rid) => (rid ? new Image(rid) : null)),
    setTheme: (theme) => appCmd('set_app_theme', { theme }),
    setDockVisibility: (visible) => appCmd('set_dock_visibility', { visible }),
    fetchDataStoreIdentifiers: () => appCmd('fetch_data_store_identifiers'),
    removeDataStore: (uuid) => appCmd('remove_data_store', { uuid }),
    supportsMultipleWindows: () => appCmd('supports_multiple_windows'),
  });

  // ---- image ----
  const imageCmd = plugin('image');
  class Image extends Resource {
    static new(rgba, width, height) {
      return imageCmd('new', { rgba: Array.from(rgba), width, height }).then((rid) => new Image(rid));
    }
    static fromBytes(bytes) {
      return imageCmd('from_bytes', { bytes: Array.from(bytes) }).then((rid) => new Image(rid));
    }
    static fromPath(path) {
      return imageCmd('from_path', { path }).then((rid) => new Image(rid));
    }
    rgba() {
      return imageCmd('rgba', { rid: this.rid }).then((bytes) => new Uint8Array(bytes));
    }
    size() {
      return imageCmd('size', { rid: this.rid });
    }
  }
  const image = Object.freeze({ Image });

  // ---- menu ----
  const menuCmd = plugin('menu');
  class MenuItemBase extends Resource {
    constructor(rid, id, kind) {
      super(rid);
      this.id = id;
      this.kind = kind;
    }
    static create(kind, options = {}) {
      return menuCmd('new', { kind, options }).then(([rid, id]) => new this(rid, id, kind));
    }
    call(command, args = {}) {
      return menuCmd(command, Object.assign({ rid: this.rid, kind: this.kind }, args));
    }
    text() {
      return this.call('text');
    }
    setText(text) {
      return this.call('set_text', { text });
    }
    isEnabled() {
      return this.call('is_enabled');
    }
    setEnabled(enabled) {
      return this.call('set_enabled', { enabled });
    }
    setAccelerator(accelerator) {
      return this.call('set_accelerator', { accelerator });
    }
    isChecked() {
      return this.call('is_checked');
    }
    setChecked(checked) {
      return this.call('set_checked', { checked });
    }
    setIcon(icon) {
      return this.call('set_icon', { icon });
    }
  }
  class MenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(MenuItem, 'MenuItem', options);
    }
  }
  class CheckMenuItem extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(CheckMenuItem, 'Check', options);
    }
  }
  class Menu extends MenuItemBase {
    static new(options) {
      return MenuItemBase.create.call(Menu, 'Menu', options);
    }
    static default() {
      return menuCmd('create_default').then(([rid, id]) => new Menu(rid, id, 'Menu'));
    }
    append(items) {
      return this.call('append', { items: [].concat(items).map((i) => [i.rid, i.kind]) });
    }
    prepend(items) {
      return this.call('prepend', { items: [].concat(items).map((i) => [i.rid, i.kind]) });
    }
    insert(items, position) {
      return this.call('insert', { items: [].concat(items).map((i) => [i.rid, i.kind]), position });
    }
    remove(item) {
      return this.call('remove', { item: [item.rid, item.kind] });
    }
    removeAt(position) {
      return this.call('remove_at', { position });
    }
    items() {
      return this.call('items');
    }
    get(id) {
      return this.call('get', { id });
    }
    popup(at, window) {
      return this.call('popup', { at, window: window ? window.label : null });
    }
    setAsAppMenu() {
      return this.call('set_as_app_menu');
    }
    setAsWindowMenu(window) {
      return this.call('set_as_window_menu', { window: window ? window.label : null });
    }
    setAsWindowsMenuForNSApp() {
      return this.call('set_as_windows_menu_for_nsapp');
    }
    setAsHelpMenuForNSApp() {
      return this.call('set_as_help_menu_for_nsapp');
    }
  }
  const menu = Object.freeze({ Menu, MenuItem, CheckMenuItem });

  // ---- mocks: answer IPC in the page itself, for tests of page code ----
  const mocks = Object.freeze({
    mockIPC(cb) {
      handler = (cmd, args) => {
        try {
          return Promise.resolve(cb(cmd, args));
        } catch (e) {
          return Promise.reject(e);
        }
      };
    },
    mockWindows(current, ...others) {
      currentLabel = current;
      mockedLabels = [current, ...others];
    },
    clearMocks() {
      handler = internals ? (cmd, args) => internals.invoke(cmd, args) : unavailable;
      currentLabel = null;
      mockedLabels = null;
    },
  });
  let currentLabel = null;
  let mockedLabels = null;
  const ownLabel = () => currentLabel || (internals ? internals.label : 'main');

  // ---- path ----
  const BaseDirectory = Object.freeze({
    Audio: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Document: 6, Download: 7, Picture: 8, Public: 9,
    Video: 10, Resource: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15, AppCache: 16, AppLog: 17,
    Desktop: 18, Executable: 19, Font: 20, Home: 21, Runtime: 22, Template: 23,
  });
  const pathCmd = plugin('path');
  const dir = (directory) => () => pathCmd('resolve_directory', { directory });
  const path = Object.freeze({
    BaseDirectory,
    sep: () => '/',
    delimiter: () => ':',
    appConfigDir: dir(BaseDirectory.AppConfig),
    appDataDir: dir(BaseDirectory.AppData),
    appLocalDataDir: dir(BaseDirectory.AppLocalData),
    appCacheDir: dir(BaseDirectory.AppCache),
    appLogDir: dir(BaseDirectory.AppLog),
    audioDir: dir(BaseDirectory.Audio),
    cacheDir: dir(BaseDirectory.Cache),
    configDir: dir(BaseDirectory.Config),
    dataDir: dir(BaseDirectory.Data),
    localDataDir: dir(BaseDirectory.LocalData),
    desktopDir: dir(BaseDirectory.Desktop),
    documentDir: dir(BaseDirectory.Document),
    downloadDir: dir(BaseDirectory.Download),
    executableDir: dir(BaseDirectory.Executable),
    fontDir: dir(BaseDirectory.Font),
    homeDir: dir(BaseDirectory.Home),
    pictureDir: dir(BaseDirectory.Picture),
    publicDir: dir(BaseDirectory.Public),
    resourceDir: dir(BaseDirectory.Resource),
    runtimeDir: dir(BaseDirectory.Runtime),
    tempDir: dir(BaseDirectory.Temp),
    templateDir: dir(BaseDirectory.Template),
    videoDir: dir(BaseDirectory.Video),
    resolveResource: (resourcePath) => pathCmd('resolve_directory', { directory: BaseDirectory.Resource, path: resourcePath }),
    resolve: (...paths) => pathCmd('resolve', { paths }),
    normalize: (p) => pathCmd('normalize', { path: p }),
    join: (...paths) => pathCmd('join', { paths }),
    dirname: (p) => pathCmd('dirname', { path: p }),
    extname: (p) => pathCmd('extname', { path: p }),
    basename: (p, ext) => pathCmd('basename', { path: p, ext }),
    isAbsolute: (p) => pathCmd('is_absolute', { path: p }),
  });

  // ---- tray ----
  const trayCmd = plugin('tray');
  class TrayIcon extends Resource {
    constructor(rid, id) {
      super(rid);
      this.id = id;
    }
    static new(options = {}) {
      return trayCmd('new', { options }).then(([rid, id]) => new TrayIcon(rid, id));
    }
    static getById(id) {
      return trayCmd('get_by_id', { id }).then((rid) => (rid ? new TrayIcon(rid, id) : null));
    }
    static removeById(id) {
      return trayCmd('remove_by_id', { id });
    }
    setIcon(icon) {
      return trayCmd('set_icon', { rid: this.rid, icon: icon && icon.rid !== undefined ? icon.rid : icon });
    }
    setMenu(m) {
      return trayCmd('set_menu', { rid: this.rid, menu: m ? [m.rid, m.kind] : null });
    }
    setTooltip(tooltip) {
      return trayCmd('set_tooltip', { rid: this.rid, tooltip });
    }
    setTitle(title) {
      return trayCmd('set_title', { rid: this.rid, title });
    }
    setVisible(visible) {
      return trayCmd('set_visible', { rid: this.rid, visible });
    }
    setTempDirPath(path) {
      return trayCmd('set_temp_dir_path', { rid: this.rid, path });
    }
    setIconAsTemplate(asTemplate) {
      return trayCmd('set_icon_as_template', { rid: this.rid, asTemplate });
    }
    setIconWithAsTemplate(icon, asTemplate) {
      return trayCmd('set_icon_with_as_template', { rid: this.rid, icon, asTemplate });
    }
    setShowMenuOnLeftClick(onLeft) {
      return trayCmd('set_show_menu_on_left_click', { rid: this.rid, onLeft });
    }
  }
  const tray = Object.freeze({ TrayIcon });

  // ---- window ----
  const windowCmd = plugin('window');
  const toSize = (s) => new PhysicalSize(s.width, s.height);
  const toPosition = (p) => new PhysicalPosition(p.x, p.y);
  const queries = {
    scaleFactor: 'scale_factor', isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized',
    isMaximized: 'is_maximized', isFocused: 'is_focused', isDecorated: 'is_decorated',
    isResizable: 'is_resizable', isMaximizable: 'is_maximizable', isMinimizable: 'is_minimizable',
    isClosable: 'is_closable', isVisible: 'is_visible', isEnabled: 'is_enabled',
    isAlwaysOnTop: 'is_always_on_top', title: 'title', theme: 'theme', currentMonitor: 'current_monitor',
    primaryMonitor: 'primary_monitor', availableMonitors: 'available_monitors', cursorPosition: 'cursor_position',
    activityName: 'activity_name', sceneIdentifier: 'scene_identifier',
  };
  const actions = {
    center: 'center', close: 'close', destroy: 'destroy', hide: 'hide', show: 'show', maximize: 'maximize',
    unmaximize: 'unmaximize', minimize: 'minimize', unminimize: 'unminimize', toggleMaximize: 'toggle_maximize',
    startDragging: 'start_dragging', setFocus: 'set_focus',
  };
  const setters = {
    setTitle: 'set_title', setResizable: 'set_resizable', setMaximizable: 'set_maximizable',
    setMinimizable: 'set_minimizable', setClosable: 'set_closable', setDecorations: 'set_decorations',
    setShadow: 'set_shadow', setAlwaysOnTop: 'set_always_on_top', setAlwaysOnBottom: 'set_always_on_bottom',
    setContentProtected: 'set_content_protected', setFullscreen: 'set_fullscreen',
    setSimpleFullscreen: 'set_simple_fullscreen', setSkipTaskbar: 'set_skip_taskbar',
    setCursorGrab: 'set_cursor_grab', setCursorVisible: 'set_cursor_visible', setCursorIcon: 'set_cursor_icon',
    setIgnoreCursorEvents: 'set_ignore_cursor_events', setEnabled: 'set_enabled', setFocusable: 'set_focusable',
    setTheme: 'set_theme', setIcon: 'set_icon', setEffects: 'set_effects', setProgressBar: 'set_progress_bar',
    setBadgeCount: 'set_badge_count', setBadgeLabel: 'set_badge_label', setOverlayIcon: 'set_overlay_icon',
    setBackgroundColor: 'set_background_color', setTitleBarStyle: 'set_title_bar_style',
    setVisibleOnAllWorkspaces: 'set_visible_on_all_workspaces', setSizeConstraints: 'set_size_constraints',
    setSize: 'set_size', setMinSize: 'set_min_size', setMaxSize: 'set_max_size', setPosition: 'set_position',
    setCursorPosition: 'set_cursor_position', requestUserAttention: 'request_user_attention',
    startResizeDragging: 'start_resize_dragging',
  };
  class Window {
    constructor(label, options = {}) {
      this.label = label;
      if (!options.skip) {
        windowCmd('create', { options: Object.assign({}, options, { label }) })
          .then(() => event.emitTo(label, HostEvent.WEBVIEW_CREATED))
          .catch((e) => event.emitTo(label, HostEvent.WEBVIEW_ERROR, e));
      }
    }
    static getByLabel(label) {
      return getAllWindows().then((all) => all.find((w) => w.label === label) || null);
    }
    static getCurrent() {
      return getCurrentWindow();
    }
    static getAll() {
      return getAllWindows();
    }
    innerPosition() {
      return windowCmd('inner_position', { label: this.label }).then(toPosition);
    }
    outerPosition() {
      return windowCmd('outer_position', { label: this.label }).then(toPosition);
    }
    innerSize() {
      return windowCmd('inner_size', { label: this.label }).then(toSize);
    }
    outerSize() {
      return windowCmd('outer_size', { label: this.label }).then(toSize);
    }
    listen(name, cb) {
      return event.listen(name, cb, { target: { kind: 'Window', label: this.label } });
    }
    once(name, cb) {
      return event.once(name, cb, { target: { kind: 'Window', label: this.label } });
    }
    emit(name, payload) {
      return event.emit(name, payload);
    }
    emitTo(target, name, payload) {
      return event.emitTo(target, name, payload);
    }
    onResized(cb) {
      return this.listen(HostEvent.WINDOW_RESIZED, (e) => cb(Object.assign({}, e, { payload: toSize(e.payload) })));
    }
    onMoved(cb) {
      return this.listen(HostEvent.WINDOW_MOVED, (e) => cb(Object.assign({}, e, { payload: toPosition(e.payload) })));
    }
    onFocusChanged(cb) {
      const a = this.listen(HostEvent.WINDOW_FOCUS, (e) => cb(Object.assign({}, e, { payload: true })));
      const b = this.listen(HostEvent.WINDOW_BLUR, (e) => cb(Object.assign({}, e, { payload: false })));
      return Promise.all([a, b]).then(([ua, ub]) => () => {
        ua();
        ub();
      });
    }
    onScaleChanged(cb) {
      return this.listen(HostEvent.WINDOW_SCALE_FACTOR_CHANGED, cb);
    }
    onCloseRequested(cb) {
      return this.listen(HostEvent.WINDOW_CLOSE_REQUESTED, cb);
    }
  }
  for (const [name, command] of Object.entries(queries)) {
    Window.prototype[name] = function () {
      return windowCmd(command, { label: this.label });
    };
  }
  for (const [name, command] of Object.entries(actions)) {
    Window.prototype[name] = function () {
      return windowCmd(command, { label: this.label });
    };
  }
  for (const [name, command] of Object.entries(setters)) {
    Window.prototype[name] = function (value) {
      return windowCmd(command, { label: this.label, value });
    };
  }
  function getCurrentWindow() {
    return new Window(ownLabel(), { skip: true });
  }
  function getAllWindows() {
    if (mockedLabels) return Promise.resolve(mockedLabels.map((l) => new Window(l, { skip: true })));
    return windowCmd('get_all_windows').then((labels) => labels.map((l) => new Window(l, { skip: true })));
  }
  const windowModule = Object.freeze({ Window, getCurrentWindow, getAllWindows, monitorFromPoint: (x, y) => windowCmd('monitor_from_point', { x, y }) });

  // ---- webview ----
  const webviewCmd = plugin('webview');
  class Webview {
    constructor(window, label, options = {}) {
      this.window = window;
      this.label = label;
      if (!options.skip) {
        webviewCmd('create_webview', { windowLabel: window.label, options: Object.assign({}, options, { label }) })
          .then(() => event.emitTo(label, HostEvent.WEBVIEW_CREATED))
          .catch((e) => event.emitTo(label, HostEvent.WEBVIEW_ERROR, e));
      }
    }
    static getCurrent() {
      return getCurrentWebview();
    }
    static getAll() {
      return getAllWebviews();
    }
    position() {
      return webviewCmd('webview_position', { label: this.label }).then(toPosition);
    }
    size() {
      return webviewCmd('webview_size', { label: this.label }).then(toSize);
    }
    close() {
      return webviewCmd('webview_close', { label: this.label });
    }
    hide() {
      return webviewCmd('webview_hide', { label: this.label });
    }
    show() {
      return webviewCmd('webview_show', { label: this.label });
    }
    setFocus() {
      return webviewCmd('set_webview_focus', { label: this.label });
    }
    setPosition(value) {
      return webviewCmd('set_webview_position', { label: this.label, value });
    }
    setSize(value) {
      return webviewCmd('set_webview_size', { label: this.label, value });
    }
    setZoom(value) {
      return webviewCmd('set_webview_zoom', { label: this.label, value });
    }
    setBackgroundColor(color) {
      return webviewCmd('set_webview_background_color', { label: this.label, color });
    }
    reparent(window) {
      return webviewCmd('reparent', { label: this.label, window: typeof window === 'string' ? window : window.label });
    }
    clearAllBrowsingData() {
      return webviewCmd('clear_all_browsing_data', { label: this.label });
    }
    print() {
      return webviewCmd('print', { label: this.label });
    }
    listen(name, cb) {
      return event.listen(name, cb, { target: { kind: 'Webview', label: this.label } });
    }
    once(name, cb) {
      return event.once(name, cb, { target: { kind: 'Webview', label: this.label } });
    }
  }
  function getCurrentWebview() {
    const label = ownLabel();
    return new Webview(new Window(label, { skip: true }), label, { skip: true });
  }
  function getAllWebviews() {
    return webviewCmd('get_all_webviews').then((list) =>
      list.map((w) => new Webview(new Window(w.windowLabel, { skip: true }), w.label, { skip: true })),
    );
  }
  const webview = Object.freeze({ Webview, getCurrentWebview, getAllWebviews });

  // ---- webviewWindow: a window with its one webview ----
  class WebviewWindow extends Window {
    constructor(label, options = {}) {
      super(label, { skip: true });
      if (!options.skip) {
        webviewCmd('create_webview_window', { options: Object.assign({}, options, { label }) })
          .then(() => event.emitTo(label, HostEvent.WEBVIEW_CREATED))
          .catch((e) => event.emitTo(label, HostEvent.WEBVIEW_ERROR, e));
      }
    }
    static getByLabel(label) {
      return getAllWebviewWindows().then((all) => all.find((w) => w.label === label) || null);
    }
    static getCurrent() {
      return getCurrentWebviewWindow();
    }
    static getAll() {
      return getAllWebviewWindows();
    }
    // Created or failed: HostEvent.WEBVIEW_CREATED / WEBVIEW_ERROR reach this label.
    once(name, cb) {
      return event.once(name, cb, { target: { kind: 'AnyLabel', label: this.label } });
    }
    listen(name, cb) {
      return event.listen(name, cb, { target: { kind: 'AnyLabel', label: this.label } });
    }
  }
  function getCurrentWebviewWindow() {
    return new WebviewWindow(ownLabel(), { skip: true });
  }
  function getAllWebviewWindows() {
    return getAllWindows().then((all) => all.map((w) => new WebviewWindow(w.label, { skip: true })));
  }
  const webviewWindow = Object.freeze({ WebviewWindow, getCurrentWebviewWindow, getAllWebviewWindows });

  return {
    app,
    core,
    dpi,
    event,
    image,
    menu,
    mocks,
    path,
    tray,
    webview,
    webviewWindow,
    window: windowModule,
  };
})();
window.__HOST__ = __HOST_API_GLOBAL__;
