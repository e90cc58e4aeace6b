import { h } from './dom';

/** Where the game's browser build is served, and its page for a preview. */
const PREVIEW_PAGE = '/play/preview.html';

/**
 * The level as the player sees it: the game's own browser build in a frame, playing the level
 * it is given from its start, again whenever a changed one comes. Until "Play" the frame only
 * shows the level; after it the designer plays it with the mouse. Messages go to and come from
 * that frame alone, on this server's origin.
 */
export function gamePreview() {
  const frame = h('iframe', {
    src: PREVIEW_PAGE,
    id: 'game-preview',
    class: 'game-frame',
    title: 'The level as the player sees it',
  });
  const status = h(
    'p',
    { id: 'game-preview-status', class: 'hint', role: 'status' },
    'Starting the game…',
  );
  let level: string | null = null;
  let ready = false;
  let shown = 0;

  const send = () => {
    if (ready && level !== null && frame.contentWindow)
      frame.contentWindow.postMessage({ towerhero: 'level', level }, location.origin);
  };
  const heard = (e: MessageEvent) => {
    // The page moved on: this frame is gone.
    if (!frame.isConnected) {
      window.removeEventListener('message', heard);
      return;
    }
    if (e.source !== frame.contentWindow || e.origin !== location.origin) return;
    const m = e.data;
    if (m?.towerhero === 'ready') {
      ready = true;
      send();
    } else if (m?.towerhero === 'preview') {
      shown++;
      // How many levels the frame has answered for, for whoever waits on the next.
      frame.dataset.shown = String(shown);
      status.className = m.ok ? 'hint' : 'error';
      status.textContent = m.ok
        ? playing
          ? 'Drag the hero in the frame.'
          : 'As the player sees it; press Play to play it.'
        : 'The game does not load this level.';
    }
  };
  window.addEventListener('message', heard);

  let playing = false;
  const play = h(
    'button',
    {
      type: 'button',
      id: 'game-play',
      class: 'small',
      onclick: () => {
        playing = true;
        frame.classList.add('playing');
        play.textContent = 'Play again';
        // From the start.
        send();
        frame.focus();
      },
    },
    'Play',
  );

  return {
    element: h(
      'div',
      { class: 'game-preview' },
      frame,
      h('div', { class: 'game-bar' }, play, status),
    ),
    /** Shows this level in the frame, from its start. */
    show(next: unknown) {
      level = JSON.stringify(next);
      send();
    },
  };
}
