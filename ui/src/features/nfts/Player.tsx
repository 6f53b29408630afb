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

export function Player({ path, caption }: { path: string; caption: string }) {
  const [settled, setSettled] = useState<string | null>(null);
  const [blobUrl, setBlobUrl] = useState<string | null>(null);
  const [load, setLoad] = useState<Load>('waiting');

  useEffect(() => {
    const timer = window.setTimeout(() => setSettled(path), SETTLE_MS);
    return () => window.clearTimeout(timer);
  }, [path]);

  useEffect(() => {
    if (settled === null) return;
    const abort = new AbortController();
    let made: string | null = null;
    setLoad('loading');
    setBlobUrl(null);
    (async () => {
      try {
        const answer = await fetch(audioUrl(settled), { signal: abort.signal });
        if (!answer.ok) throw new Error('HTTP ' + answer.status);
        const bytes = await answer.blob();
        if (abort.signal.aborted) return;
        made = URL.createObjectURL(bytes.type === '' ? new Blob([bytes], { type: 'audio/mpeg' }) : bytes);
        setBlobUrl(made);
        setLoad('ready');
      } catch (error) {
        // The element simply does not play; the screen adds no message.
        if (!abort.signal.aborted) {
          console.warn('Audio source failed:', error);
          setLoad('failed');
        }
      }
    })();
    return () => {
      abort.abort();
      if (made !== null) URL.revokeObjectURL(made);
      nfts.set({ playing: false });
    };
  }, [settled]);

  return (
    <div
      id="player"
      data-load={load}
      data-source={settled === null ? '' : audioUrl(settled)}
      className="inset"
      style={{ marginTop: 14 }}
    >
      <div id="player-caption" style={{ fontSize: 13, color: 'var(--text-secondary)', marginBottom: 10, wordBreak: 'break-all' }}>
        {caption}
      </div>
      <audio
        id="audio-player"
        controls
        preload="auto"
        src={blobUrl ?? undefined}
        style={{ width: '100%' }}
        onPlay={() => nfts.set({ playing: true })}
        onPause={() => nfts.set({ playing: false })}
      />
    </div>
  );
}
