// The page's half of platform/web/WebBridge: WebSockets, timers, fetch, saving the data folder
// to IndexedDB, and the canvas. The page script (page/towerhero-page.js) sets Module.thCanvas.

mergeInto(LibraryManager.library, {
  $TH__postset:
    'Module.thSaveData = function () { _th_js_save_data(); };' +
    'Module.thSpritesDecode = function () { return TH.decodeAll(); };' +
    'Module.thSaving = function () { return TH.saving || TH.saveAgain; };',
  $TH: {
    sockets: {},
    nextSocket: 1,
    timers: {},
    sprites: {},
    tinted: null,
    spritesReady: 0,
    screen: null,
    backdrop: null,
    saving: false,
    saveAgain: false,
    ctx: null,
    str: function (text) {
      var n = lengthBytesUTF8(text) + 1;
      var p = _malloc(n);
      stringToUTF8(text, p, n);
      return p;
    },
    call: function (name, args, strings) {
      var ptrs = strings.map(TH.str);
      try {
        Module['_' + name].apply(null, args.concat(ptrs));
      } finally {
        ptrs.forEach(_free);
      }
    },
    colour: function (r, g, b, a) {
      return 'rgba(' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255) + ',' + a + ')';
    },
    // Starts decoding sprite `s` unless it has begun; a promise of its end either way.
    decode: function (s) {
      if (s.img) return s.done;
      var img = (s.img = new Image());
      var url = URL.createObjectURL(new Blob([s.text], { type: 'image/svg+xml' }));
      s.text = null;
      s.done = new Promise(function (resolve) {
        img.onload = function () { s.ready = true; TH.spritesReady++; end(); };
        img.onerror = end;
        function end() {
          s.settled = true;
          URL.revokeObjectURL(url);
          resolve();
        }
      });
      img.src = url;
      return s.done;
    },
    // Every sprite decoded (or failed): a promise.
    decodeAll: function () {
      return Promise.all(Object.keys(TH.sprites).map(function (id) { return TH.decode(TH.sprites[id]); }));
    },
    font: function (px) {
      return 'bold ' + px + 'px "TowerHero", "DejaVu Sans", Verdana, sans-serif';
    },
  },

  th_js_socket_open__deps: ['$TH'],
  th_js_socket_open: function (url) {
    var id = TH.nextSocket++;
    var closed = false;
    var report = function (reason) {
      if (closed) return;
      closed = true;
      delete TH.sockets[id];
      TH.call('th_web_socket_closed', [id], [reason]);
    };
    var ws;
    try {
      ws = new WebSocket(UTF8ToString(url));
    } catch (e) {
      setTimeout(function () { report('transport error'); }, 0);
      return id;
    }
    TH.sockets[id] = ws;
    ws.onmessage = function (e) {
      if (!closed && typeof e.data === 'string') TH.call('th_web_socket_text', [id], [e.data]);
    };
    ws.onerror = function () { report('transport error'); };
    ws.onclose = function () { report('transport close'); };
    return id;
  },
  th_js_socket_send__deps: ['$TH'],
  th_js_socket_send: function (id, text) {
    var ws = TH.sockets[id];
    if (ws && ws.readyState === 1) ws.send(UTF8ToString(text));
  },
  th_js_socket_close__deps: ['$TH'],
  th_js_socket_close: function (id) {
    var ws = TH.sockets[id];
    delete TH.sockets[id];
    if (ws) {
      ws.onmessage = ws.onerror = ws.onclose = null;
      try { ws.close(); } catch (e) {}
    }
  },

  th_js_timer__deps: ['$TH'],
  th_js_timer: function (id, ms) {
    TH.timers[id] = setTimeout(function () {
      delete TH.timers[id];
      Module['_th_web_timer'](id);
    }, ms);
  },
  th_js_timer_cancel__deps: ['$TH'],
  th_js_timer_cancel: function (id) {
    clearTimeout(TH.timers[id]);
    delete TH.timers[id];
  },

  th_js_http_get__deps: ['$TH'],
  // `headers` and the answer's headers: JSON lists of [name, value].
  th_js_http_get: function (id, url, timeoutMs, headers) {
    var controller = new AbortController();
    var timer = setTimeout(function () { controller.abort(); }, timeoutMs);
    var done = function (status, body, error, answered) {
      clearTimeout(timer);
      TH.call('th_web_http_done', [id, status], [body, error, JSON.stringify(answered || [])]);
    };
    var fields = new Headers();
    try {
      JSON.parse(UTF8ToString(headers)).forEach(function (h) { fields.append(h[0], h[1]); });
    } catch (e) {
      setTimeout(function () { done(0, '', String(e && e.message || e)); }, 0);
      return;
    }
    // Past the browser's cache: a 304 to the game's own validator comes back as it is.
    fetch(UTF8ToString(url), { signal: controller.signal, cache: 'no-store', headers: fields })
      .then(function (r) {
        var answered = [];
        r.headers.forEach(function (v, k) { answered.push([k, v]); });
        return r.text().then(function (t) { done(r.status, t, '', answered); });
      })
      .catch(function (e) { done(0, '', String(e && e.message || e)); });
  },

  // One IndexedDB transaction per write (Emscripten's IDBFS): a tab closed in the middle keeps
  // the old folder or the new one, never a mix.
  th_js_save_data__deps: ['$TH'],
  th_js_save_data: function () {
    if (TH.saving) { TH.saveAgain = true; return; }
    TH.saving = true;
    FS.syncfs(false, function (err) {
      TH.saving = false;
      if (err) console.warn('towerhero: saving to the browser storage failed', err);
      if (Module.onSaved) Module.onSaved(err);
      if (TH.saveAgain) { TH.saveAgain = false; _th_js_save_data(); }
    });
  },

  th_js_canvas_width: function () { return Module.thCanvas.width; },
  th_js_canvas_height: function () { return Module.thCanvas.height; },
  th_js_pixel_ratio: function () { return Module.thCanvas.width / Math.max(1, Module.thCanvas.clientWidth); },
  // What the phone's notch and home bar take from the page (its CSS safe area, 0 top, 1 bottom,
  // 2 left, 3 right), in canvas pixels; the page style names them --th-safe-*.
  th_js_safe_inset: function (side) {
    var name = ['top', 'bottom', 'left', 'right'][side] || 'top';
    var css = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--th-safe-' + name));
    var ratio = Module.thCanvas.width / Math.max(1, Module.thCanvas.clientWidth);
    return isFinite(css) && css > 0 ? css * ratio : 0;
  },
  th_js_first_frame: function (ms) { if (Module.onFirstFrame) Module.onFirstFrame(ms); },
  th_js_frame_time: function (ms) { if (Module.onFrameTime) Module.onFrameTime(ms); },

  // The canvas shown, and the layer the backdrop is kept in between frames (as large).
  th_js_canvas_layer__deps: ['$TH'],
  th_js_canvas_layer: function (layer) {
    if (!TH.screen) TH.screen = Module.thCanvas.getContext('2d', { alpha: false });
    if (layer === 1) {
      if (!TH.backdrop) {
        var b = document.createElement('canvas');
        TH.backdrop = b.getContext('2d', { alpha: false });
      }
      TH.ctx = TH.backdrop;
    } else {
      TH.ctx = TH.screen;
    }
  },
  th_js_canvas_show_backdrop__deps: ['$TH'],
  th_js_canvas_show_backdrop: function () {
    var ctx = TH.screen;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    if (TH.backdrop) ctx.drawImage(TH.backdrop.canvas, 0, 0);
  },
  th_js_sprites_ready__deps: ['$TH'],
  th_js_sprites_ready: function () { return TH.spritesReady; },

  th_js_canvas_begin__deps: ['$TH'],
  th_js_canvas_begin: function (w, h) {
    if (!TH.ctx) _th_js_canvas_layer(0);
    var ctx = TH.ctx;
    var c = ctx.canvas;
    if (c !== Module.thCanvas && (c.width !== w || c.height !== h)) {
      c.width = w;
      c.height = h;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, w, h);
  },
  th_js_canvas_fill__deps: ['$TH'],
  th_js_canvas_fill: function (x, y, w, h, r, g, b, a) {
    TH.ctx.fillStyle = TH.colour(r, g, b, a);
    TH.ctx.fillRect(x, y, w, h);
  },
  th_js_canvas_fill_turned__deps: ['$TH'],
  th_js_canvas_fill_turned: function (cx, cy, w, h, deg, r, g, b, a) {
    var ctx = TH.ctx;
    ctx.save();
    ctx.translate(cx, cy);
    ctx.rotate(-deg * Math.PI / 180);
    ctx.fillStyle = TH.colour(r, g, b, a);
    ctx.fillRect(-w / 2, -h / 2, w, h);
    ctx.restore();
  },
  th_js_canvas_clip__deps: ['$TH'],
  th_js_canvas_clip: function (x, y, w, h) {
    TH.ctx.save();
    TH.ctx.beginPath();
    TH.ctx.rect(x, y, w, h);
    TH.ctx.clip();
  },
  th_js_canvas_unclip__deps: ['$TH'],
  th_js_canvas_unclip: function () { TH.ctx.restore(); },

  // A sprite's SVG is decoded (parsed on the page's own thread) when it is first drawn, or in
  // the background after the first frame: decoding all of them at the start held the first
  // frame back by about a third of a second on a phone. `settled` counts failures too.
  th_js_sprite_load__deps: ['$TH'],
  th_js_sprite_load: function (id, svg, length) {
    TH.sprites[id] = { text: UTF8ToString(svg, length), img: null, ready: false, settled: false };
  },
  th_js_sprite_settled__deps: ['$TH'],
  th_js_sprite_settled: function (id) {
    var s = TH.sprites[id];
    if (!s) return 1;
    TH.decode(s);
    return s.settled ? 1 : 0;
  },
  th_js_canvas_sprite__deps: ['$TH'],
  th_js_canvas_sprite: function (id, x, y, w, h, deg, px, py, flip, r, g, b, a, fill) {
    var s = TH.sprites[id];
    if (s && !s.img) TH.decode(s);
    if (!s || !s.ready || w < 0.5 || h < 0.5) return;
    var ctx = TH.ctx;
    var source = s.img;
    var sw = s.img.naturalWidth || w, sh = s.img.naturalHeight || h;
    if (r < 0.999 || g < 0.999 || b < 0.999) {
      // A tint multiplies the colours and keeps the shape: drawn once per size and colour.
      var bw = Math.max(8, Math.ceil(w / 16) * 16), bh = Math.max(8, Math.ceil(h / 16) * 16);
      var key = id + ':' + bw + 'x' + bh + ':' + r.toFixed(2) + ',' + g.toFixed(2) + ',' + b.toFixed(2);
      if (!TH.tinted) TH.tinted = new Map();
      var t = TH.tinted.get(key);
      if (!t) {
        if (TH.tinted.size > 400) TH.tinted.clear();
        t = document.createElement('canvas');
        t.width = bw; t.height = bh;
        var tc = t.getContext('2d');
        tc.drawImage(s.img, 0, 0, bw, bh);
        tc.globalCompositeOperation = 'multiply';
        tc.fillStyle = TH.colour(r, g, b, 1);
        tc.fillRect(0, 0, bw, bh);
        tc.globalCompositeOperation = 'destination-in';
        tc.drawImage(s.img, 0, 0, bw, bh);
        TH.tinted.set(key, t);
      }
      source = t; sw = bw; sh = bh;
    }
    ctx.save();
    ctx.globalAlpha = Math.max(0, Math.min(1, a));
    ctx.translate(x + px, y + py);
    if (deg) ctx.rotate(-deg * Math.PI / 180);
    if (flip) ctx.scale(-1, 1);
    var dx = flip ? px - w : -px;
    if (fill < 1) ctx.drawImage(source, 0, 0, Math.max(1, sw * fill), sh, dx, -py, w * fill, h);
    else ctx.drawImage(source, dx, -py, w, h);
    ctx.restore();
  },
  th_js_canvas_text__deps: ['$TH'],
  th_js_canvas_text: function (text, px, wrap, outline, r, g, b, a, x, y, align) {
    var ctx = TH.ctx;
    var s = UTF8ToString(text);
    ctx.font = TH.font(px);
    var lines = [];
    s.split('\n').forEach(function (para) {
      if (wrap <= 0) { lines.push(para); return; }
      var line = '';
      para.split(' ').forEach(function (word) {
        var next = line ? line + ' ' + word : word;
        if (line && ctx.measureText(next).width > wrap) { lines.push(line); line = word; }
        else line = next;
      });
      lines.push(line);
    });
    // Placed as the window places its text: the lines' box (each line the font's ascent and
    // descent high, as SDL_ttf makes it) centred on `y` at a whole pixel, each baseline the
    // ascent below its line's top. Canvas's 'middle' baseline sits about 0.09 of the size
    // higher than that.
    ctx.textAlign = align === 0 ? 'left' : align === 2 ? 'right' : 'center';
    ctx.textBaseline = 'alphabetic';
    ctx.lineJoin = 'round';
    var m = ctx.measureText(s);
    var ascent = Math.ceil(m.fontBoundingBoxAscent), lineHeight = ascent + Math.ceil(m.fontBoundingBoxDescent);
    var top = Math.round(y - lineHeight * lines.length / 2);
    lines.forEach(function (l, i) {
      var ly = top + i * lineHeight + ascent;
      if (outline) {
        ctx.lineWidth = Math.max(2, px / 6);
        ctx.strokeStyle = TH.colour(0.08, 0.06, 0.12, a * 0.9);
        ctx.strokeText(l, x, ly);
      }
      ctx.fillStyle = TH.colour(r, g, b, a);
      ctx.fillText(l, x, ly);
    });
  },
  th_js_text_width__deps: ['$TH'],
  th_js_text_width: function (text, px) {
    var ctx = TH.ctx || Module.thCanvas.getContext('2d', { alpha: false });
    TH.ctx = ctx;
    ctx.font = TH.font(px);
    return ctx.measureText(UTF8ToString(text)).width;
  },

  // Web Audio: one context, made on the first touch (browsers keep a page silent until then).
  // Clips are the build's MP3s (sound-NAME.mp3 beside the page: every browser decodes MP3),
  // fetched after the first picture (the page calls thAudioFetch with their names) or when first
  // played, and decoded once; a play asked for before its clip is decoded starts when it is,
  // unless it was stopped meanwhile. A loop asked for before the first touch (the menu's music)
  // waits for it and starts then; a one-shot from before is dropped, as it would sound late.
  $THAudio__postset:
    'Module.thAudioUnlock = function () { THAudio.unlock(); };' +
    'Module.thAudioHidden = function (hidden) { THAudio.hidden(hidden); };' +
    'Module.thAudioState = function () { return THAudio.state(); };' +
    'Module.thAudioFetch = function (names) { return Promise.all(names.map(THAudio.bytes)); };',
  $THAudio: {
    ctx: null,
    files: {},
    buffers: {},
    voices: {},
    next: 1,
    unlock: function () {
      if (!THAudio.ctx) {
        var C = window.AudioContext || window.webkitAudioContext;
        if (!C) return;
        THAudio.ctx = new C();
        Object.keys(THAudio.voices).forEach(function (id) { THAudio.start(id); });
      }
      // Suspended by a hidden tab, or made before the browser counted the touch as one.
      if (THAudio.ctx.state !== 'running' && !document.hidden) THAudio.ctx.resume();
    },
    hidden: function (hidden) {
      if (!THAudio.ctx) return;
      if (hidden) THAudio.ctx.suspend();
      else THAudio.ctx.resume();
    },
    // {context: the context's state ("none" before the first touch), music: whether a loop
    // sounds}. Only the music loops.
    state: function () {
      var ctx = THAudio.ctx;
      var running = !!ctx && ctx.state === 'running';
      var music = Object.keys(THAudio.voices).some(function (id) {
        var v = THAudio.voices[id];
        return v.loop && v.node && !v.paused && v.volume > 0;
      });
      return { context: ctx ? ctx.state : 'none', music: running && music };
    },
    // The clip's encoded bytes (a promise; null when there are none), fetched once.
    bytes: function (clip) {
      var f = THAudio.files[clip];
      if (f) return f;
      f = THAudio.files[clip] = fetch('sound-' + encodeURIComponent(clip) + '.mp3')
        .then(function (r) { return r.ok ? r.arrayBuffer() : null; })
        .catch(function () { return null; });
      // Fetched again on a later play if the network failed this time.
      f.then(function (data) { if (!data) delete THAudio.files[clip]; });
      return f;
    },
    buffer: function (clip) {
      var b = THAudio.buffers[clip];
      if (b) return b;
      b = THAudio.buffers[clip] = THAudio.bytes(clip).then(function (data) {
        if (!data) {
          delete THAudio.buffers[clip];
          return null;
        }
        // Decoding takes the bytes: a copy is decoded, the fetched ones stay for another try.
        return new Promise(function (ok) {
          THAudio.ctx.decodeAudioData(data.slice(0), ok, function () { ok(null); });
        });
      });
      return b;
    },
    // Gives the voice its nodes once there is a context.
    start: function (id) {
      var v = THAudio.voices[id];
      var ctx = THAudio.ctx;
      if (!v || v.gain || !ctx) return;
      v.gain = ctx.createGain();
      v.gain.gain.value = v.paused ? 0 : v.volume;
      v.gain.connect(ctx.destination);
      THAudio.buffer(v.clip).then(function (buffer) {
        if (!buffer || v.stopped) {
          if (!v.loop) delete THAudio.voices[id];
          return;
        }
        var n = ctx.createBufferSource();
        n.buffer = buffer;
        n.loop = v.loop;
        n.connect(v.gain);
        n.onended = function () { if (!v.loop) delete THAudio.voices[id]; };
        n.start();
        v.node = n;
      });
    },
  },
  th_js_audio_play__deps: ['$THAudio'],
  th_js_audio_play: function (clip, loop, volume) {
    if (!THAudio.ctx && !loop) return 0;
    var id = THAudio.next++;
    THAudio.voices[id] = {
      clip: UTF8ToString(clip), loop: !!loop, volume: volume, paused: false, stopped: false,
      gain: null, node: null,
    };
    THAudio.start(id);
    return id;
  },
  th_js_audio_stop__deps: ['$THAudio'],
  th_js_audio_stop: function (id) {
    var v = THAudio.voices[id];
    if (!v) return;
    v.stopped = true;
    if (v.node) try { v.node.stop(); } catch (e) {}
    if (v.gain) v.gain.disconnect();
    delete THAudio.voices[id];
  },
  th_js_audio_pause__deps: ['$THAudio'],
  th_js_audio_pause: function (id, paused) {
    // A paused source goes silent where it is and comes back on resume.
    var v = THAudio.voices[id];
    if (!v) return;
    v.paused = !!paused;
    if (v.gain) v.gain.gain.value = v.paused ? 0 : v.volume;
  },
  th_js_audio_volume__deps: ['$THAudio'],
  th_js_audio_volume: function (id, volume) {
    var v = THAudio.voices[id];
    if (!v) return;
    v.volume = volume;
    if (v.gain && !v.paused) v.gain.gain.value = volume;
  },
});
