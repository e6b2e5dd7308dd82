// Guard against casual inspection in release builds: no context menu, no developer shortcuts.
// Runs first; nothing depends on it.
(function () {
  'use strict';
  var shell = window.__KV_SHELL__;
  if (!shell || shell.release !== true) return;
  document.addEventListener('contextmenu', function (ev) { ev.preventDefault(); }, true);
  document.addEventListener('keydown', function (ev) {
    var k = (ev.key || '').toUpperCase();
    var devtools = k === 'F12' ||
      (ev.ctrlKey && ev.shiftKey && (k === 'I' || k === 'J' || k === 'C' || k === 'K')) ||
      (ev.ctrlKey && k === 'U');
    if (devtools) {
      ev.preventDefault();
      ev.stopPropagation();
    }
  }, true);
})();
