// Notification extension: desktop notifications, their permission, action
// types, pending and active notifications, channels and listeners.
if (window.__HOST__) {
  var __HOST_NOTIFICATION__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:notification|' + command, args);
    const Importance = Object.freeze({ None: 0, Min: 1, Low: 2, Default: 3, High: 4 });
    const Visibility = Object.freeze({ Secret: -1, Private: 0, Public: 1 });
    function sendNotification(options) {
      const o = typeof options === 'string' ? { title: options } : options;
      return call('notify', { options: o });
    }
    function onEvent(name, cb) {
      return api.event.listen('notification://' + name, (e) => cb(e.payload));
    }
    return Object.freeze({
      Importance,
      Visibility,
      isPermissionGranted: () => call('is_permission_granted'),
      requestPermission: () => call('request_permission'),
      permissionState: () => call('permission_state'),
      checkPermissions: () => call('check_permissions'),
      sendNotification,
      show: (options) => call('show', { options }),
      batch: (notifications) => call('batch', { notifications }),
      registerActionTypes: (types) => call('register_action_types', { types }),
      pending: () => call('get_pending'),
      active: () => call('get_active'),
      cancel: (notifications) => call('cancel', { notifications }),
      cancelAll: () => call('cancel', { notifications: [] }),
      removeActive: (notifications) => call('remove_active', { notifications }),
      removeAllActive: () => call('remove_active', { notifications: [] }),
      channels: () => call('list_channels'),
      createChannel: (channel) => call('create_channel', channel),
      removeChannel: (id) => call('delete_channel', { id }),
      onNotificationReceived: (cb) =>
        call('register_listener', { event: 'notification' }).then(() => onEvent('received', cb)),
      onAction: (cb) => call('register_listener', { event: 'actionPerformed' }).then(() => onEvent('action', cb)),
    });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'notification', { value: __HOST_NOTIFICATION__ });
}
