// Download events of the host's install, turned into the percentage the update window shows.

export type DownloadEvent =
  | { event: 'Started'; contentLength?: number | null }
  | { event: 'Progress'; chunkLength?: number | null }
  | { event: 'Finished' };

/**
 * A handler for one install's events: 1 at the start, then min(99, round(downloaded × 100 /
 * total)) per chunk while the total is known, 100 only at the finish. With no total the bar
 * stays at 1 until the finish.
 */
export function progressReporter(report: (percent: number) => void): (e: DownloadEvent) => void {
  let downloaded = 0;
  let total = 0;
  return (e) => {
    switch (e.event) {
      case 'Started':
        downloaded = 0;
        total = e.contentLength ?? 0;
        report(1);
        break;
      case 'Progress':
        downloaded += e.chunkLength ?? 0;
        if (total > 0) report(Math.min(99, Math.round((downloaded * 100) / total)));
        break;
      case 'Finished':
        report(100);
        break;
    }
  };
}
