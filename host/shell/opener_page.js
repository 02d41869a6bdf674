// The link opener's page script: a click on an outside link that would open
// a new window, or is made with Ctrl or Shift, goes to the system browser.
(function installLinkOpener(bridge) {
  'use strict';
  const OUTSIDE_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(event) {
    const path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (const node of path) {
      if (node && node.tagName && node.tagName.toUpperCase() === 'A' && node.href) return node;
    }
    return null;
  }

  // Bubbling on window: the page's own handlers have run and may have cancelled.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch (err) {
      return;
    }
    if (!OUTSIDE_SCHEMES.includes(url.protocol)) return;
    // The application's own pages stay with the browser showing them: their
    // address may carry a secret that must not reach another program.
    if (url.origin === window.location.origin) return;
    event.preventDefault();
    bridge.opener.openUrl(url.href).catch((err) => console.error(err));
  });
})(window.__VELTRANE__);
