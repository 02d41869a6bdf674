// The dialog component's page script: alert and confirm go to the native
// dialogs (which the pages are not granted, so they show nothing; the
// dashboard installs its own alert and confirm over these).
(function installDialogs(bridge) {
  'use strict';
  window.alert = function alert(message) {
    bridge.core.invoke('plugin:dialog|message', { message: String(message === undefined ? '' : message) }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return bridge.core
      .invoke('plugin:dialog|confirm', { message: String(message === undefined ? '' : message) })
      .then(Boolean, () => false);
  };
})(window.__VELTRANE__);
