// The page side of the bridge: pending calls by id, event listeners, window drag-and-drop handlers.
#include "shell/bridge_script.h"

namespace lintora::inline shell {

namespace {

// Native code answers with __KV_SHELL__.__reply(id, ok, value), pushes events with
// __event(name, payload) and window drag-and-drop with __dragDrop({type, paths}).
constexpr const char* kScript = R"JS(
(function () {
  'use strict';
  if (window.top !== window || window.__KV_SHELL__) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kvShell;
  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();
  var dropHandlers = new Set();
  // Files opened with the program arrive before the page has bound its handlers; they wait here.
  var waitingOpen = [];

  function call(cmd, args) {
    return new Promise(function (resolve, reject) {
      if (!handler) { reject('桌面程序接口不可用'); return; }
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        // As JSON text, the head first: the native side dispatches on id, cmd and name and parses the
        // arguments where the call runs.
        var message = { id: id, cmd: cmd };
        if (cmd === 'invoke') message.name = args.name;
        message.args = args === undefined || args === null ? {} : args;
        handler.postMessage(JSON.stringify(message));
      } catch (e) {
        pending.delete(id);
        reject(String(e && e.message ? e.message : e));
      }
    });
  }

  var shell = {
    release: __RELEASE__,
    invoke: function (name, args) {
      return call('invoke', { name: String(name), args: args === undefined || args === null ? {} : args });
    },
    listen: function (event, fn) {
      var name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      var entry = function (e) { fn(e); };
      listeners.get(name).add(entry);
      return Promise.resolve(function () {
        var set = listeners.get(name);
        if (set) set.delete(entry);
      });
    },
    dialog: {
      open: function (options) { return call('dialog_open', options || {}); },
      save: function (options) { return call('dialog_save', options || {}); }
    },
    onDragDropEvent: function (fn) {
      var entry = function (e) { fn(e); };
      dropHandlers.add(entry);
      if (waitingOpen.length > 0) {
        // After the page's other handlers of the same start-up pass have registered too.
        setTimeout(function () { waitingOpen.splice(0).forEach(function (p) { shell.__dragDrop(p); }); }, 0);
      }
      return Promise.resolve(function () { dropHandlers.delete(entry); });
    },
    __reply: function (id, ok, value) {
      var p = pending.get(id);
      if (!p) return;
      pending.delete(id);
      if (ok) p.resolve(value); else p.reject(value);
    },
    __event: function (name, payload) {
      var set = listeners.get(name);
      if (!set) return;
      Array.from(set).forEach(function (fn) {
        try { fn({ event: name, payload: payload }); } catch (e) { console.error(e); }
      });
    },
    __dragDrop: function (payload) {
      if (payload.type === 'open' && dropHandlers.size === 0) { waitingOpen.push(payload); return; }
      var event = {
        type: payload.type,
        paths: payload.paths || [],
        payload: payload,
        defaultPrevented: false,
        preventDefault: function () { this.defaultPrevented = true; }
      };
      Array.from(dropHandlers).forEach(function (fn) {
        try { fn(event); } catch (e) { console.error(e); }
      });
    }
  };
  Object.defineProperty(window, '__KV_SHELL__', { value: shell, writable: false, configurable: false });
})();
)JS";

}  // namespace

std::string bridge_script(bool release) {
  std::string s = kScript;
  const std::string marker = "__RELEASE__";
  s.replace(s.find(marker), marker.size(), release ? "true" : "false");
  return s;
}

}  // namespace lintora::inline shell
