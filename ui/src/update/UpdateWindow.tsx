// The update window: versions, release notes, install progress and the install button. Loaded
// with its first opening; the header's controls are in controls.tsx.
import { ArrowRight, CircleCheck, CircleX, CloudDownload, Sparkles } from 'lucide-react';
import { APP_VERSION } from '../config';
import { useT } from '../shell/store';
import { closeUpdateWindow, installUpdate } from './flow';
import { useUpdateState } from './state';

export function UpdateWindow() {
  const t = useT();
  const { info, windowOpen, installing, progress } = useUpdateState();
  if (!windowOpen) return null;
  const available = info?.updateAvailable === true;
  const target = info?.latestVersion ?? APP_VERSION;

  return (
    <div className="modal-overlay" id="update-window">
      <div className="glow-card modal-card update-card">
        <div className="update-title-row">
          <div className="update-title">
            <CloudDownload size={22} className="text-cyan" />
            <span>{t('update.title')}</span>
          </div>
          <button id="update-close" className="icon-button" onClick={closeUpdateWindow}>
            <CircleX size={20} />
          </button>
        </div>

        <div className="update-box update-versions">
          <div>
            <div className="update-caption">{t('update.currentVersion')}</div>
            <div id="update-current" className="update-version">
              v{APP_VERSION}
            </div>
          </div>
          <ArrowRight size={18} className="text-neon" />
          <div>
            <div className="update-caption">{t('update.targetVersion')}</div>
            <div id="update-target" className={'update-version ' + (available ? 'text-neon' : 'text-emerald')}>
              v{target}
            </div>
          </div>
          <span id="update-status" className={available ? 'status-pill neon' : 'status-pill online'}>
            {available ? t('update.ready') : t('update.upToDate')}
          </span>
        </div>

        <div className="update-notes-heading">{t('update.notes')}</div>
        <div id="update-notes" className="update-box update-notes">
          {(info?.releaseNotes ?? []).map((note, i) => (
            <div key={i} className="update-note">
              <Sparkles size={12} className="text-cyan" />
              <span>{note}</span>
            </div>
          ))}
        </div>

        {installing && (
          <div id="update-progress" className="update-progress">
            <div className="update-progress-text">
              <span>{t('update.downloading')}</span>
              <span id="update-progress-value" className="mono text-cyan">
                {progress}%
              </span>
            </div>
            <div className="progress-track">
              {/* The one inline value: the bar's width is the progress itself. */}
              <div className="progress-fill" style={{ width: `${progress}%` }} />
            </div>
          </div>
        )}

        <div className="update-buttons">
          <button id="update-dismiss" className="btn-secondary" onClick={closeUpdateWindow}>
            {t('update.dismiss')}
          </button>
          {available ? (
            <button id="update-install" className="btn-primary" disabled={installing} onClick={() => void installUpdate()}>
              <CloudDownload size={16} />
              {installing ? t('update.installing') : t('update.install')}
            </button>
          ) : (
            <button id="update-ok" className="btn-primary" onClick={closeUpdateWindow}>
              <CircleCheck size={16} />
              {t('update.ok')}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
