// The header's update controls: the "Check Updates" button and, when a newer release is known,
// its pill, which opens the update window.
import { CloudDownload, Sparkles } from 'lucide-react';
import { useT } from '../shell/store';
import { checkForUpdates, openUpdateWindow } from './flow';
import { useUpdateState } from './state';

export function CheckUpdatesButton() {
  const t = useT();
  const { checking } = useUpdateState();
  return (
    <button id="check-updates" className="btn-secondary btn-compact" onClick={() => void checkForUpdates()}>
      <CloudDownload size={14} className={checking ? 'spin-animation' : undefined} />
      {t('update.check')}
    </button>
  );
}

export function UpdatePill() {
  const t = useT();
  const { info } = useUpdateState();
  if (info?.updateAvailable !== true) return null;
  return (
    <button id="update-pill" className="status-pill neon update-pill" onClick={openUpdateWindow}>
      <Sparkles size={12} />
      {t('update.pill', { version: info.latestVersion })}
    </button>
  );
}
