// The player. This webview's audio element cannot play from a custom scheme, so the bytes are
// fetched from the talvex-audio URL and played from a Blob URL; play, pause and seeking work on
// that. The source follows the play path once the typing has paused, not on every keystroke.
// Playing starts from the element's own controls, never by itself.
import { useEffect, useState } from 'react';
import { audioUrl } from './audioUrl';
import { nfts } from './state';

/** How long the play path must stay unchanged before its file is fetched. */
export const SETTLE_MS = 450;

type Load = 'waiting' | 'loading' | 'ready' | 'failed';

/** One settling of the play path: each is fetched anew, even when the text came back. */
interface Settled {
  path: string;
}

/** What the fetch for one settling has come to; it speaks for that settling only. */
interface Fetched {
  of: Settled | null;
  load: Load;
  blobUrl: string | null;
}

export function Player({ path, caption }: { path: string; caption: string }) {
  const [settled, setSettled] = useState<Settled | null>(null);
  const [fetched, setFetched] = useState<Fetched>({ of: null, load: 'waiting', blobUrl: null });

  useEffect(() => {
    const timer = window.setTimeout(() => setSettled({ path }), SETTLE_MS);
    return () => window.clearTimeout(timer);
  }, [path]);

  useEffect(() => {
    if (settled === null) return;
    const abort = new AbortController();
    let made: string | null = null;
    (async () => {
      try {
        const answer = await fetch(audioUrl(settled.path), { signal: abort.signal });
        if (!answer.ok) throw new Error('HTTP ' + answer.status);
        const bytes = await answer.blob();
        if (abort.signal.aborted) return;
        made = URL.createObjectURL(bytes.type === '' ? new Blob([bytes], { type: 'audio/mpeg' }) : bytes);
        setFetched({ of: settled, load: 'ready', blobUrl: made });
      } catch (error) {
        // The element simply does not play; the screen adds no message.
        if (!abort.signal.aborted) {
          console.warn('Audio source failed:', error);
          setFetched({ of: settled, load: 'failed', blobUrl: null });
        }
      }
    })();
    return () => {
      abort.abort();
      if (made !== null) URL.revokeObjectURL(made);
      nfts.set({ playing: false });
    };
  }, [settled]);

  // In the very render that settles the path anew the element drops the last file: an earlier
  // fetch's outcome (and its Blob URL, revoked by then) belongs to an earlier settling.
  const current = settled !== null && fetched.of === settled;
  const load: Load = settled === null ? 'waiting' : current ? fetched.load : 'loading';
  const blobUrl = current ? fetched.blobUrl : null;

  return (
    <div
      id="player"
      data-load={load}
      data-source={settled === null ? '' : audioUrl(settled.path)}
      className="inset player"
    >
      <div id="player-caption" className="player-caption">
        {caption}
      </div>
      <audio
        id="audio-player"
        controls
        preload="auto"
        src={blobUrl ?? undefined}
        onPlay={() => nfts.set({ playing: true })}
        onPause={() => nfts.set({ playing: false })}
      />
    </div>
  );
}
