// The page as an app that works offline: its service worker (service_worker.js) keeps every file
// of the site once it has been loaded, and a new version of the site, when there is one, waits
// until the page is opened again or "Use it now" is pressed.
'use strict';
// eslint-disable-next-line no-unused-vars
function zantrelOffline() {
  if (!('serviceWorker' in navigator)) return;
  const box = document.getElementById('update-box');
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!reloading && box.dataset.asked === 'true') {
      reloading = true;
      location.reload();
    }
  });
  const offer = (waiting) => {
    box.hidden = false;
    document.getElementById('update-now').onclick = () => {
      box.dataset.asked = 'true';
      waiting.postMessage({ type: 'use-now' });
    };
  };
  navigator.serviceWorker.register('service_worker.js').then((registration) => {
    if (registration.waiting && navigator.serviceWorker.controller) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing.addEventListener('statechange', () => {
        if (installing.state === 'installed' && navigator.serviceWorker.controller) offer(installing);
      });
    });
  }).catch(() => {});
}
