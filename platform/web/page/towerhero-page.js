// The page around the game: the canvas at the device's pixel ratio (up to a bound), the saved
// data folder in the browser's storage, the game server the page came from, touch and mouse,
// hidden-tab pause, the loading bar, the sounds fetched after the first picture, the service
// worker that lets the game start offline, full screen and the turn screen of a phone held
// sideways, and the test hook window.towerhero. As preview.html it is the level editor's
// preview (see the end).
(function () {
  'use strict';
  var root = document.documentElement;
  var canvas = document.getElementById('game');
  var status = document.getElementById('status');
  var bar = status.querySelector('.bar > div');
  var turn = document.getElementById('turn');
  // Framed by the console's level editor: the editor's level alone, in a data folder of the
  // page's memory, with nothing sent and nothing saved (app/towerhero-web/Preview.h).
  var preview = root.hasAttribute('data-preview');

  // Past two backing pixels per CSS pixel the game's text is as sharp to the eye on a phone,
  // while a third costs more than twice the pixels to fill every frame.
  // (scripts/web-bench sets towerheroMaxRatio before the page runs, to measure other bounds.)
  var MAX_RATIO = Number(window.towerheroMaxRatio) || 2;
  function pixelRatio() {
    return Math.min(MAX_RATIO, window.devicePixelRatio || 1);
  }
  function fit() {
    var ratio = pixelRatio();
    var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  }
  window.addEventListener('resize', fit);
  fit();

  // The loading bar: the bytes of the game's code and data as they arrive, against what the
  // build said they add up to (the page is written with it).
  var firstBytes = Number(root.dataset.firstBytes) || 0;
  var got = { wasm: 0, data: 0 };
  function progress() {
    var share = firstBytes > 0 ? Math.min(1, (got.wasm + got.data) / firstBytes) : 0;
    bar.style.width = (share * 100).toFixed(1) + '%';
    status.setAttribute('aria-valuenow', String(Math.round(share * 100)));
  }
  function failed(what) {
    status.firstChild.textContent = 'The game could not load (' + what + '). Reload to try again.';
  }

  // The player's data folder, filled from the browser's storage before the game starts.
  function savedDataFolder() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    // The data folder goes to the browser's storage whenever it changes for good: a save
    // ends in a rename over the old file, records for the server are appended to their file
    // and it is removed once they are sent (kept, a later start would send them again).
    var inData = function (p) { return String(p).indexOf('/data/') === 0; };
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var r = rename.apply(this, arguments);
      if (inData(to)) Module.thSaveData();
      return r;
    };
    var unlink = FS.unlink;
    FS.unlink = function (path) {
      var r = unlink.apply(this, arguments);
      if (inData(path)) Module.thSaveData();
      return r;
    };
    var close = FS.close;
    FS.close = function (stream) {
      var appended = stream && (stream.flags & 1024) !== 0 && inData(stream.path); // O_APPEND
      var r = close.apply(this, arguments);
      if (appended) Module.thSaveData();
      return r;
    };
    addRunDependency('saved-data');
    FS.syncfs(true, function (err) {
      if (err) console.warn('towerhero: reading the browser storage failed', err);
      removeRunDependency('saved-data');
    });
  }

  var secure = location.protocol === 'https:';
  var frameTimes = [];
  var saves = 0;
  var ready = false;
  var Module = (window.Module = {
    thCanvas: canvas,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    // The data package reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+)\/(\d+)\)/.exec(String(text));
      if (m) {
        got.data = Number(m[1]);
        progress();
      }
    },
    // The code is compiled as it streams in, and counted on the way for the bar.
    instantiateWasm: function (imports, done) {
      fetch('towerhero.wasm', { credentials: 'same-origin' })
        .then(function (response) {
          if (!response.ok) throw new Error('towerhero.wasm: ' + response.status);
          var parts = response.body.tee();
          var reader = parts[1].getReader();
          (function count() {
            reader.read().then(function (r) {
              if (r.done) return;
              got.wasm += r.value.length;
              progress();
              count();
            }, function () {});
          })();
          var stream = new Response(parts[0], { headers: { 'Content-Type': 'application/wasm' } });
          return WebAssembly.instantiateStreaming(stream, imports);
        })
        .then(function (r) { done(r.instance, r.module); })
        .catch(function (e) {
          console.error('towerhero: loading the game failed', e);
          failed('code');
        });
      return {};
    },
    preRun: [
      function () {
        if (preview) {
          ENV.TH_PREVIEW = '1';
        } else {
          // The game talks to the server that served this page.
          ENV.TH_SERVER_URL = (secure ? 'wss://' : 'ws://') + location.host + '/socket.io/';
          ENV.TOVREN_REMOTE_CONFIG_URL = location.origin + '/remote-config';
          savedDataFolder();
        }
        // The language: ?lang=CODE for this visit, else the browser's preferred languages
        // (the game keeps only codes it ships).
        var lang = new URLSearchParams(location.search).get('lang');
        var first = lang || (navigator.languages && navigator.languages[0]) || '';
        if (lang) ENV.TH_LANG = lang.slice(0, 20);
        if (navigator.languages && navigator.languages.length)
          ENV.LANGUAGE = navigator.languages.slice(0, 20).join(':').slice(0, 400);
        // Text is measured as it is drawn: the game starts once its font is there (its
        // Japanese, Korean and Chinese part too when the page starts in one of them).
        if (document.fonts && document.fonts.load) {
          addRunDependency('font');
          document.fonts.load('bold 20px "TowerHero"', /^(ja|ko|zh)/i.test(first) ? 'A\u8a9e' : 'A').then(
            function () { removeRunDependency('font'); },
            function () { removeRunDependency('font'); },
          );
        }
      },
    ],
    onRuntimeInitialized: function () {
      ready = true;
      layout();
    },
    onSaved: function () { saves++; },
    onFirstFrame: function () {
      // From the start of the page's navigation.
      window.towerhero.firstFrameMs = performance.now();
      performance.mark('towerhero-first-frame');
      status.remove();
      layout();
      // What the first picture did not need comes now: the sounds and the other sprites (the
      // splash holds until they are in), then the files for an offline start.
      var sounds = String(root.dataset.sounds || '').split(' ').filter(Boolean);
      Promise.all([Module.thAudioFetch(sounds), Module.thSpritesDecode()]).then(function () {
        Module._th_web_loaded();
      });
      if (preview) {
        previewReady();
      } else if ('serviceWorker' in navigator && window.isSecureContext) {
        navigator.serviceWorker
          .register('towerhero-sw.js', { updateViaCache: 'none' })
          .catch(function (e) { console.warn('towerhero: no offline start', e); });
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
      }
    },
    onFrameTime: function (ms) {
      if (frameTimes.length >= 20000) frameTimes.shift();
      frameTimes.push(ms);
    },
  });

  function point(e) {
    var r = canvas.getBoundingClientRect();
    return [((e.clientX - r.left) * canvas.width) / r.width, ((e.clientY - r.top) * canvas.height) / r.height];
  }
  var active = null;
  canvas.addEventListener('pointerdown', function (e) {
    if (active !== null || !ready) return;
    active = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    var p = point(e);
    Module._th_web_pointer(0, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== active) return;
    var p = point(e);
    Module._th_web_pointer(1, p[0], p[1]);
  });
  function up(e) {
    if (e.pointerId !== active) return;
    active = null;
    var p = point(e);
    Module._th_web_pointer(2, p[0], p[1]);
  }
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);

  // Escape is the back key of a phone: it pauses a level and closes what is open.
  window.addEventListener('keydown', function (e) {
    if (!ready || e.repeat || e.key !== 'Escape') return;
    Module._th_web_back();
    e.preventDefault();
  });

  // A phone's browser gives the whole screen and an upright lock only from a touch, and only
  // some do; where it is refused the game stays in the page, and the turn screen covers it
  // while the phone is held sideways. An installed app is started full screen and upright by
  // its manifest already.
  var standalone = window.matchMedia('(display-mode: standalone), (display-mode: fullscreen)');
  var askedScreen = false;
  function wholeScreen() {
    if (askedScreen || standalone.matches || !window.matchMedia('(pointer: coarse)').matches) return;
    askedScreen = true;
    var el = document.documentElement;
    if (!el.requestFullscreen || document.fullscreenElement) return;
    el.requestFullscreen({ navigationUI: 'hide' })
      .then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('portrait');
      })
      .catch(function () {});
  }

  // The sound starts on the first touch or key, wherever it lands. Browsers count a touch as
  // the user's only when it ends, so its end unlocks too; later ones resume a context the
  // browser suspended meanwhile.
  ['pointerdown', 'pointerup', 'touchstart', 'touchend', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(
      type,
      function () {
        if (Module.thAudioUnlock) Module.thAudioUnlock();
        if (type === 'pointerup' || type === 'touchend' || type === 'click') wholeScreen();
      },
      { capture: true, passive: true },
    );
  });

  // The game pauses while nobody can play it: a hidden tab, or a phone held sideways.
  var sideways = window.matchMedia('(orientation: landscape) and (max-height: 540px) and (pointer: coarse)');
  function layout() {
    var away = document.hidden || sideways.matches;
    if (ready) Module._th_web_visibility(away ? 1 : 0);
    turn.setAttribute('aria-hidden', sideways.matches ? 'false' : 'true');
  }
  function visibility() {
    layout();
    if (Module.thAudioHidden) Module.thAudioHidden(document.hidden);
  }
  document.addEventListener('visibilitychange', visibility);
  if (sideways.addEventListener) sideways.addEventListener('change', layout);
  window.addEventListener('pagehide', function () {
    if (ready) Module._th_web_visibility(1);
  });

  // The game's hooks (app/towerhero-web/PageHooks), by name, with a list of arguments.
  function ask(name, args) {
    if (!ready) return null;
    return JSON.parse(Module.ccall('th_web_hook', 'string', ['string', 'string'], [name, JSON.stringify(args)]));
  }
  window.towerhero = {
    firstFrameMs: null,
    // {scene, level (from 1), heroStrength, coins, gems, heroReady, levelSet: {source, version}}
    state: function () { return ask('state', []); },
    // Where to let go to drop the hero on floor f of tower t (0 = the hero's tower / the bottom
    // floor), in CSS pixels of the page; null when it is off screen.
    dropPoint: function (t, f) { return ask('dropPoint', [t, f]); },
    heroPoint: function () { return ask('heroPoint', []); },
    // The numbers floor f of tower t shows ("+5", "12"...), in its order; null off screen.
    floorLabels: function (t, f) { return ask('floorLabels', [t, f]); },
    buttonPoint: function (name) { return ask('buttonPoint', [String(name)]); },
    // The encrypted stored form of a preference text (the same bytes as the desktop build's).
    encrypt: function (text) { return ask('encrypt', [String(text)]); },
    // {player: the game server's id for this player or null, config: the remote configuration
    // the game runs on}
    remote: function () { return ask('remote', []); },
    frameTimes: function () { return frameTimes.slice(); },
    saves: function () { return saves; },
    // Whether a write to the browser's storage is under way or asked for.
    saving: function () { return !!(Module.thSaving && Module.thSaving()); },
    // {context: the audio context's state ("none" before the first touch), music: playing}
    audio: function () {
      return Module.thAudioState ? Module.thAudioState() : { context: 'none', music: false };
    },
    // The build the service worker in charge of this page serves (a promise; null without one).
    build: function () {
      var worker = navigator.serviceWorker && navigator.serviceWorker.controller;
      if (!worker) return Promise.resolve(null);
      return new Promise(function (resolve) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function (e) { resolve(e.data); };
        worker.postMessage('build', [channel.port2]);
      });
    },
    // Whether the turn screen covers the game.
    turned: function () { return getComputedStyle(turn).display !== 'none'; },
  };

  // The preview: the level editor that frames the page sends the level's JSON text, and every
  // changed one after; the page says back whether it plays. Both ends take messages only from
  // each other, on this server's origin.
  var previewText = null;
  var previewStarted = false;
  var framed = window.parent !== window;
  var note = null;
  function previewTell(message) {
    if (framed) window.parent.postMessage(message, location.origin);
  }
  function previewPlay() {
    if (!previewStarted || previewText === null) return;
    var text = previewText;
    previewText = null;
    // Through a file, so a level of any size meets the loader's own bound, not the stack's.
    FS.writeFile(ask('previewFile', []), text);
    var answer = ask('preview', []);
    var error = answer && answer.ok ? null : String((answer && answer.error) || 'the game did not answer');
    note.textContent = error ? 'This level does not load: ' + error : '';
    note.hidden = !error;
    previewTell({ towerhero: 'preview', ok: !error, error: error });
  }
  function previewReady() {
    previewStarted = true;
    previewPlay();
  }
  if (preview) {
    note = document.createElement('div');
    note.id = 'preview-note';
    note.setAttribute('role', 'alert');
    note.hidden = framed;
    if (!framed) note.textContent = 'The level editor shows its level here.';
    document.body.appendChild(note);
    window.addEventListener('message', function (e) {
      if (!framed || e.source !== window.parent || e.origin !== location.origin) return;
      var m = e.data;
      if (!m || m.towerhero !== 'level' || typeof m.level !== 'string') return;
      previewText = m.level;
      previewPlay();
    });
    previewTell({ towerhero: 'ready' });
  }
})();
