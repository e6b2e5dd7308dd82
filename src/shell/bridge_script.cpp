// The page side of the bridge: calls posted as JSON text, event listeners, window drag-and-drop handlers.
#include "shell/bridge_script.h"

namespace lintora::inline shell {

namespace {

// Each call is posted as JSON text and answered through the message's reply with [ok, text] or,
// when the page asked for its stage times, [ok, text, timing]; the texts are JSON read with
// JSON.parse. A large list is answered with a head instead, [true, count, timing?]: the page then
// asks for its slices ({cmd: "slice", args: {call, index}}), each an array of whole records parsed
// on its own when it arrives, and joins them; the call resolves with the same list as a whole answer
// would give, and the page's thread is free between slices. A large text (an answer or a slice) may
// come through the window's answer folder instead: the answer then holds a token, [ok, null,
// timing or null, token], and the web process's extension function (__KV_TAKE__, held here and
// taken off the window) gives its value, parsed where the file lies; the page says it can take them with "take": true in each
// message. Long arguments go the other way the same way: __KV_PUT__ writes their text to a file of
// the folder and the message names it ("argsFile": token, with {} in place of the arguments). Events arrive as __event(name, payload) and window drag-and-drop as __dragDrop(payload),
// both as JSON texts.
constexpr const char* kScript = R"JS(
(function () {
  'use strict';
  if (window.top !== window || window.__KV_SHELL__) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kvShell;
  var nextId = 1;
  var listeners = new Map();
  var dropHandlers = new Set();
  // Files opened with the program arrive before the page has bound its handlers; they wait here.
  var waitingOpen = [];
  var now = function () { return performance.now(); };
  var parsed = function (v) { return typeof v === 'string' ? JSON.parse(v) : v; };
  var takeAnswer = null;
  var putAnswer = null;
  function taker() {
    if (!takeAnswer && typeof window.__KV_TAKE__ === 'function') {
      takeAnswer = window.__KV_TAKE__;
      try { delete window.__KV_TAKE__; } catch (e) { /* stays; it reads answer files only */ }
    }
    return takeAnswer;
  }
  function putter() {
    if (!putAnswer && typeof window.__KV_PUT__ === 'function') {
      putAnswer = window.__KV_PUT__;
      try { delete window.__KV_PUT__; } catch (e) { /* stays; it writes answer files only */ }
    }
    return putAnswer;
  }
  taker();
  putter();
  // Arguments at least this long go through the answer folder too.
  var PUT_ABOVE = 1 << 16;
  // The value of an answer, or of a slice, and the length of its text as it came here: parsed from
  // the answer's text, or taken (already parsed) from the answer folder.
  function valueOf(answer) {
    if (typeof answer[3] === 'string') {
      if (!taker()) throw '桌面程序没有回答';
      return { value: takeAnswer(answer[3]), length: 0 };
    }
    if (typeof answer[1] !== 'string') throw '桌面程序没有回答';
    return { value: JSON.parse(answer[1]), length: answer[1].length };
  }

  // A long message goes in parts of about PART characters, each posted in its own task, so that no
  // single post holds the page's thread long (the engine copies a posted string on this thread); the
  // native side joins them and answers through the last part's reply. The message is given as its
  // pieces in order, never joined whole here; a part never ends inside a surrogate pair.
  var PART = 1 << 17;
  function nextTask(fn) {
    if (typeof MessageChannel !== 'function') { setTimeout(fn, 0); return; }
    var ch = new MessageChannel();
    ch.port1.onmessage = function () { ch.port1.close(); fn(); };
    ch.port2.postMessage(null);
  }
  // A short message goes at once: the window keeps a call that runs in order behind a long message
  // still arriving in parts (and answers quick calls meanwhile). Long messages go one after the
  // other, each after the last part of the one before.
  var sendingParts = false;
  var afterParts = [];
  function partsSent() {
    sendingParts = false;
    while (!sendingParts && afterParts.length > 0) afterParts.shift()();
  }
  function post(pieces, size, id) {
    if (size <= PART) return handler.postMessage(pieces.join(''));
    if (sendingParts) {
      return new Promise(function (resolve, reject) {
        afterParts.push(function () {
          try { resolve(post(pieces, size, id)); } catch (e) { reject(e); }
        });
      });
    }
    sendingParts = true;
    return new Promise(function (resolve, reject) {
      var i = 0;
      var off = 0;
      var n = 0;
      function next() {
        try {
          var buf = [];
          var got = 0;
          while (i < pieces.length && got < PART) {
            var p = pieces[i];
            var end = Math.min(p.length, off + PART - got);
            var c = end > 0 ? p.charCodeAt(end - 1) : 0;
            if (end < p.length && c >= 0xd800 && c <= 0xdbff) end++;
            buf.push(off === 0 && end === p.length ? p : p.slice(off, end));
            got += end - off;
            if (end >= p.length) { i++; off = 0; } else off = end;
          }
          var last = i >= pieces.length;
          var sent = handler.postMessage((last ? 'last ' : 'part ') + id + ' ' + n + '\n' + buf.join(''));
          n++;
          if (last) {
            resolve(sent);
            partsSent();
          } else {
            nextTask(next);
          }
        } catch (e) {
          reject(e);
          partsSent();
        }
      }
      next();
    });
  }

  function call(cmd, args, argsText) {
    var timed = shell.timing === true;
    var t0 = timed ? now() : 0;
    var pieces;
    var size = 0;
    var callId = nextId++;
    var filed = false;
    try {
      // As JSON text, the head first: the native side dispatches on id, cmd and name and parses the
      // arguments where the call runs.
      var message = { id: callId, cmd: cmd };
      if (cmd === 'invoke') message.name = args.name;
      if (timed) message.timing = true;
      if (taker()) message.take = true;
      if (cmd === 'invoke') {
        // the call's arguments as text: built by the page (whole or in pieces), or written here
        var argPieces = argsText === undefined
          ? [JSON.stringify(args.args === undefined || args.args === null ? {} : args.args)]
          : [].concat(argsText);
        var argSize = 0;
        for (var a = 0; a < argPieces.length; a++) argSize += argPieces[a].length;
        if (argSize >= PUT_ABOVE && putter()) {
          try {
            message.argsFile = putAnswer(argPieces);
            argPieces = ['{}'];
            filed = true;
          } catch (e) { /* the arguments go in the message after all */ }
        }
        pieces = [JSON.stringify(message).slice(0, -1) + ',"args":{"name":' + JSON.stringify(args.name) + ',"args":']
          .concat(argPieces, ['}}']);
      } else {
        message.args = args === undefined || args === null ? {} : args;
        pieces = [JSON.stringify(message)];
      }
      for (var k = 0; k < pieces.length; k++) size += pieces[k].length;
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    if (!handler) return Promise.reject('桌面程序接口不可用');
    var t1 = timed ? now() : 0;
    var sentAt = timed ? performance.timeOrigin + t1 : 0;
    var sent;
    try {
      sent = post(pieces, size, message.id);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    // Settled in the very callback of the answer's last message, with no promise step between, so
    // calls settle in the order their last messages arrive (a sliced answer before the ordered
    // answers the native side sends after its last slice).
    return new Promise(function (resolve, reject) {
      var fail = function (e) { reject(typeof e === 'string' ? e : String(e && e.message ? e.message : e)); };
      Promise.resolve(sent).then(function (answer) {
        if (!Array.isArray(answer)) throw '桌面程序没有回答';
        var t2 = timed ? now() : 0;
        var done = function (value, bytesIn, slices, via) {
          if (timed) {
            shell.timings.push({ cmd: cmd, name: args && args.name, serialise: t1 - t0, roundTrip: t2 - t1, parse: now() - t2,
              bytesOut: size, argsVia: filed ? 'file' : 'message', bytesIn: bytesIn, slices: slices, via: via,
              native: typeof answer[2] === 'string' ? JSON.parse(answer[2]) : null,
              sentAt: sentAt, resolvedAt: performance.timeOrigin + t2, end: now() });
          }
          if (answer[0] === true) resolve(value);
          else reject(value);
        };
        if (answer[0] === true && typeof answer[1] === 'number') {
          var count = answer[1];
          takeSlices(callId, count, function (value, bytes, via) {
            try { done(value, bytes, count, via); } catch (e) { fail(e); }
          }, fail);
          return;
        }
        var got = valueOf(answer);
        done(got.value, got.length, 0, answer.length > 3 ? 'file' : 'message');
      }).catch(fail);
    });
  }

  // Takes the slices of the answer to call `of` and hands the joined list to `onList` from the
  // callback of the last one. Two requests are in flight, so the next slice travels while this one
  // is parsed; each reply is its own task, so other work of the page runs in between.
  function takeSlices(of, count, onList, onFail) {
    var parts = new Array(count);
    var asked = 0, received = 0, bytes = 0, failed = false, files = 0;
    function ask() {
      var index = asked++;
      var request;
      try {
        var message = { id: nextId++, cmd: 'slice' };
        if (taker()) message.take = true;
        message.args = { call: of, index: index };
        request = handler.postMessage(JSON.stringify(message));
      } catch (e) {
        request = Promise.reject(e);
      }
      Promise.resolve(request).then(function (answer) {
        if (failed) return;
        if (!Array.isArray(answer)) throw '桌面程序没有回答';
        var got = valueOf(answer);
        var part = got.value;
        if (answer[0] !== true) throw part;
        if (!Array.isArray(part)) throw '桌面程序没有回答';
        parts[index] = part;
        bytes += got.length;
        if (answer.length > 3) files++;
        received++;
        if (received === count) {
          var value = [];
          for (var i = 0; i < count; i++) {
            var p = parts[i];
            for (var k = 0; k < p.length; k++) value.push(p[k]);
          }
          onList(value, bytes, files > 0 ? 'file' : 'message');  // a short last slice goes as a message
        } else if (asked < count) {
          ask();
        }
      }).catch(function (e) {
        if (failed) return;
        failed = true;
        onFail(e);
      });
    }
    ask();
    if (count > 1) ask();
  }

  var shell = {
    release: __RELEASE__,
    // Set by a benchmark: every call then records its stage times in `timings`.
    timing: false,
    timings: [],
    invoke: function (name, args) {
      return call('invoke', { name: String(name), args: args === undefined || args === null ? {} : args });
    },
    // The same with the arguments given as their JSON text.
    invokeText: function (name, argsText) {
      return call('invoke', { name: String(name) }, String(argsText));
    },
    // The same with that text given as its pieces in order (never joined whole on the page).
    invokeParts: function (name, parts) {
      return call('invoke', { name: String(name) }, Array.prototype.map.call(parts, String));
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
    __event: function (nameText, payloadText) {
      var name = parsed(nameText);
      var payload = parsed(payloadText);
      var set = listeners.get(name);
      if (!set) return;
      Array.from(set).forEach(function (fn) {
        try { fn({ event: name, payload: payload }); } catch (e) { console.error(e); }
      });
    },
    __dragDrop: function (payloadText) {
      var payload = parsed(payloadText);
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

// Returns the page-side bridge with its one build-dependent value filled in. The text runs at
// document start and defines window.__KV_SHELL__ only in the top-level window, and only once,
// because a second run returns early. Each call posts JSON text to the kvShell handler. A message
// longer than 131072 characters (1 << 17) goes as several posts, each headed "part <id> <n>" or,
// for the final one, "last <id> <n>", then a newline, and the native side answers through the last
// post's reply.
std::string bridge_script(bool release) {
  // Works on a copy, so kScript keeps its marker and every call, with either flag, starts from the
  // same marked text. Apart from the marker the text is fixed, so both builds speak the same
  // protocol. Answers are [ok, text, timing?], or a head [true, count, timing?] for a large list,
  // after which the page asks for slices with {cmd: "slice", args: {call, index}}, keeping two
  // requests in flight when count is above one. A string in the fourth place is a token whose
  // value is read through the answer folder.
  std::string s = kScript;
  // The marker occurs once in the script, as the value of shell.release in the object literal, and
  // find locates only that first occurrence.
  const std::string marker = "__RELEASE__";
  // Swaps the 11-character marker for a bare JavaScript literal, not a quoted string, so the page
  // sees a boolean. With release true the text shrinks by 7 characters and leaves "release:
  // true,"; with false it shrinks by 6 and leaves "release: false,". The marker must stay in
  // kScript, because find would otherwise give npos and std::string::replace throws
  // std::out_of_range for that position.
  s.replace(s.find(marker), marker.size(), release ? "true" : "false");
  // Returned by value, so each caller owns its string. The page reads the flag as
  // window.__KV_SHELL__.release. That window property is defined as neither writable nor
  // configurable, so the object holding the flag cannot be swapped, though its own fields are
  // ordinary properties.
  return s;
}

}  // namespace lintora::inline shell
