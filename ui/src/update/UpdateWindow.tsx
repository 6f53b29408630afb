// The update window: versions, release notes, install progress and the install button.
import { ArrowRight, CircleCheck, CircleX, CloudDownload, Sparkles } from 'lucide-react';
import { APP_VERSION } from '../config';
import { useT } from '../shell/store';
import { foundButNotInstallable } from './client';
import { checkForUpdates, closeUpdateWindow, installUpdate, openUpdateWindow } from './hooks';
import { useUpdateState } from './state';

const box = {
  background: 'hsla(222, 30%, 6%, 0.8)',
  border: '1px solid var(--border-subtle)',
  borderRadius: 10,
} as const;

export function UpdateWindow() {
  const t = useT();
  const { info, windowOpen, installing, progress } = useUpdateState();
  if (!windowOpen) return null;
  const available = info?.updateAvailable === true;
  const target = info?.latestVersion ?? APP_VERSION;
  // Read at each render: the check sets the found update before the info that re-renders.
  const toDownloadPage = available && foundButNotInstallable();

  return (
    <div className="modal-overlay" id="update-window">
      <div className="glow-card" style={{ width: 520, padding: 32 }}>
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 20 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
            <CloudDownload size={22} className="text-cyan" />
            <span style={{ fontFamily: 'var(--font-display)', fontSize: 17, fontWeight: 700 }}>
              {t('TALVEX 云端版本调度中心', 'TALVEX Cloud Update Center')}
            </span>
          </div>
          <button
            id="update-close"
            onClick={closeUpdateWindow}
            style={{ border: 'none', background: 'transparent', color: 'var(--text-secondary)', cursor: 'pointer', display: 'inline-flex' }}
          >
            <CircleX size={20} />
          </button>
        </div>

        <div style={{ ...box, display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12, padding: 16 }}>
          <div>
            <div style={{ fontSize: 12, color: 'var(--text-secondary)' }}>{t('当前安装版本', 'Current Version')}</div>
            <div id="update-current" style={{ fontFamily: 'var(--font-mono)', fontSize: 16 }}>
              v{APP_VERSION}
            </div>
          </div>
          <ArrowRight size={18} className="text-neon" />
          <div>
            <div style={{ fontSize: 12, color: 'var(--text-secondary)' }}>{t('云端最新版本', 'Cloud Target Version')}</div>
            <div
              id="update-target"
              className={available ? 'text-neon' : 'text-emerald'}
              style={{ fontFamily: 'var(--font-mono)', fontSize: 16 }}
            >
              v{target}
            </div>
          </div>
          <span id="update-status" className={available ? 'status-pill neon' : 'status-pill online'}>
            {available ? t('可升级', 'Ready') : t('已是最新', 'Up-to-Date')}
          </span>
        </div>

        {toDownloadPage && (
          <div id="update-elsewhere" style={{ marginTop: 12, fontSize: 12, color: 'var(--text-secondary)' }}>
            {t(
              '此处的程序无法自行更新：请从下载页获取新版本并安装',
              'This copy cannot update itself here: get the new release from the download page and install it',
            )}
          </div>
        )}

        <div style={{ marginTop: 18, fontSize: 13, fontWeight: 700 }}>
          {t('版本更新亮点与安全补丁 (Release Notes):', 'Release Notes & Security Fixes:')}
        </div>
        <div id="update-notes" style={{ ...box, marginTop: 8, padding: '12px 14px', display: 'flex', flexDirection: 'column', gap: 8 }}>
          {(info?.releaseNotes ?? []).map((note, i) => (
            <div key={i} className="update-note" style={{ display: 'flex', alignItems: 'flex-start', gap: 8, fontSize: 13 }}>
              <Sparkles size={12} className="text-cyan" style={{ flex: 'none', marginTop: 3 }} />
              <span>{note}</span>
            </div>
          ))}
        </div>

        {installing && (
          <div id="update-progress" style={{ marginTop: 18 }}>
            <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 12, marginBottom: 6 }}>
              <span>{t('云端差量安装包下载中...', 'Downloading delta update package...')}</span>
              <span id="update-progress-value" className="text-cyan" style={{ fontFamily: 'var(--font-mono)' }}>
                {progress}%
              </span>
            </div>
            <div style={{ height: 6, borderRadius: 3, background: 'rgba(255, 255, 255, 0.08)', overflow: 'hidden' }}>
              <div
                style={{
                  width: `${progress}%`,
                  height: '100%',
                  background: 'linear-gradient(90deg, var(--accent-neon), var(--accent-cyan))',
                  transition: 'width .3s',
                }}
              />
            </div>
          </div>
        )}

        <div style={{ display: 'flex', gap: 12, marginTop: 22 }}>
          <button id="update-dismiss" className="btn-secondary" style={{ flex: 1 }} onClick={closeUpdateWindow}>
            {t('稍后提醒', 'Dismiss')}
          </button>
          {available ? (
            <button id="update-install" className="btn-primary" style={{ flex: 2 }} disabled={installing} onClick={() => void installUpdate()}>
              <CloudDownload size={16} />
              {installing
                ? t('正在调度更新...', 'Updating...')
                : toDownloadPage
                  ? t('打开下载页', 'Open Download Page')
                  : t('立即一键升级', 'Install Update')}
            </button>
          ) : (
            <button id="update-ok" className="btn-primary" style={{ flex: 2 }} onClick={closeUpdateWindow}>
              <CircleCheck size={16} />
              {t('确定 (已是最新版)', 'OK (Up to date)')}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

/** The header's "Check Updates" button and, when a newer release is known, its pill. */
export function CheckUpdatesButton() {
  const t = useT();
  const { checking } = useUpdateState();
  return (
    <button
      id="check-updates"
      className="btn-secondary"
      style={{ fontSize: 12, padding: '8px 14px' }}
      onClick={() => void checkForUpdates()}
    >
      <CloudDownload size={14} className={checking ? 'spin-animation' : undefined} />
      {t('云更新', 'Check Updates')}
    </button>
  );
}

export function UpdatePill() {
  const t = useT();
  const { info } = useUpdateState();
  if (info?.updateAvailable !== true) return null;
  return (
    <button
      id="update-pill"
      className="status-pill neon"
      style={{ cursor: 'pointer', border: '1px solid var(--accent-neon)', whiteSpace: 'nowrap' }}
      onClick={openUpdateWindow}
    >
      <Sparkles size={12} />
      {t('发现新版本 v' + info.latestVersion, 'New build v' + info.latestVersion)}
    </button>
  );
}
