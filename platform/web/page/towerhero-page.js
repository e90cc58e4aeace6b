// The page around the game: the canvas at the device's pixel ratio, the saved data folder in
// the browser's storage, the game server the page came from, touch and mouse, hidden-tab pause,
// and the test hook window.towerhero.
(function () {
  'use strict';
  var canvas = document.getElementById('game');
  var status = document.getElementById('status');

  function fit() {
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  }
  window.addEventListener('resize', fit);
  fit();

  var secure = location.protocol === 'https:';
  var frameTimes = [];
  var saves = 0;
  var ready = false;
  var Module = (window.Module = {
    thCanvas: canvas,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    preRun: [
      function () {
        // The game talks to the server that served this page.
        ENV.TH_SERVER_URL = (secure ? 'wss://' : 'ws://') + location.host + '/socket.io/';
        ENV.TOVREN_REMOTE_CONFIG_URL = location.origin + '/remote-config';
        FS.mkdir('/data');
        FS.mount(IDBFS, {}, '/data');
        // Every save of the game ends in a rename over the old file: that is when the folder
        // goes to the browser's storage.
        var rename = FS.rename;
        FS.rename = function (from, to) {
          var r = rename.apply(this, arguments);
          if (String(to).indexOf('/data/') === 0) Module.thSaveData();
          return r;
        };
        addRunDependency('saved-data');
        FS.syncfs(true, function (err) {
          if (err) console.warn('towerhero: reading the browser storage failed', err);
          removeRunDependency('saved-data');
        });
      },
    ],
    onRuntimeInitialized: function () { ready = true; },
    onSaved: function () { saves++; },
    onFirstFrame: function () {
      // From the start of the page's navigation.
      window.towerhero.firstFrameMs = performance.now();
      performance.mark('towerhero-first-frame');
      status.remove();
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

  // The sound starts on the first touch or key, wherever it lands. Browsers count a touch as
  // the user's only when it ends, so its end unlocks too; later ones resume a context the
  // browser suspended meanwhile.
  ['pointerdown', 'pointerup', 'touchstart', 'touchend', 'keydown', 'click'].forEach(function (type) {
    window.addEventListener(
      type,
      function () {
        if (Module.thAudioUnlock) Module.thAudioUnlock();
      },
      { capture: true, passive: true },
    );
  });

  function visibility() {
    if (ready) Module._th_web_visibility(document.hidden ? 1 : 0);
    if (Module.thAudioHidden) Module.thAudioHidden(document.hidden);
  }
  document.addEventListener('visibilitychange', visibility);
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
    buttonPoint: function (name) { return ask('buttonPoint', [String(name)]); },
    // The encrypted stored form of a preference text (the same bytes as the desktop build's).
    encrypt: function (text) { return ask('encrypt', [String(text)]); },
    frameTimes: function () { return frameTimes.slice(); },
    saves: function () { return saves; },
    // {context: the audio context's state ("none" before the first touch), music: playing}
    audio: function () {
      return Module.thAudioState ? Module.thAudioState() : { context: 'none', music: false };
    },
  };
})();
