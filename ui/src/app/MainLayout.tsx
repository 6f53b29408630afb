// The main layout: sidebar with the tabs and the telemetry panel, the header, the active tab's
// screen and, over everything when open, the update window.
import { Check, CircleCheck, CircleX, Copy, Info, RefreshCw, Sparkles, TriangleAlert } from 'lucide-react';
import { lazy, Suspense, useEffect, useRef } from 'react';
import { APP_VERSION } from '../config';
import { startRefresh } from '../shell/refresh';
import { getState, update, useShell, useT, type ShellState } from '../shell/store';
import { CheckUpdatesButton, UpdatePill } from '../update/controls';
import { useUpdateState } from '../update/state';
import { shortAddress } from './address';
import { copyText } from './clipboard';
import { LanguageSwitch } from './LanguageSwitch';
import { TABS } from './tabs';

const UpdateWindow = lazy(() => import('../update/UpdateWindow').then((m) => ({ default: m.UpdateWindow })));

function LevelIcon({ level }: { level: string }) {
  const props = { size: 16, id: 'telemetry-level', 'data-level': level };
  switch (level) {
    case 'success':
      return <CircleCheck {...props} className="text-emerald" />;
    case 'warning':
      return <TriangleAlert {...props} className="text-amber" />;
    case 'error':
      return <CircleX {...props} className="text-danger" />;
    case 'quantum':
      return <Sparkles {...props} className="text-neon" />;
    default:
      return <Info {...props} className="text-cyan" />;
  }
}

function Sidebar({ s }: { s: ShellState }) {
  const t = useT();
  return (
    <aside className="sidebar">
      <div className="brand">
        <img className="brand-logo" src="/logo.png" alt="TALVEX Logo" width={34} height={34} />
        <div>
          <div className="brand-name">TALVEX L1</div>
          <div className="brand-sub">TREASURY CLIENT</div>
        </div>
      </div>
      <nav className="tab-list">
        {TABS.map(({ id, label, icon: Icon }) => (
          <button
            key={id}
            id={'tab-' + id}
            className={'tab-button' + (s.activeTab === id ? ' active' : '')}
            onClick={() => update({ activeTab: id })}
          >
            <Icon size={18} />
            {t(label)}
          </button>
        ))}
      </nav>
      <div id="telemetry" className="telemetry">
        <div className="telemetry-head">
          <div className="beacon-line telemetry-title">
            <span className="radar-beacon" />
            {t('layout.telemetry')}
          </div>
          <LevelIcon level={s.entry.level} />
        </div>
        <div id="telemetry-text" className="telemetry-text">
          {s.language === 'zh' ? s.entry.zh : s.entry.en}
        </div>
      </div>
    </aside>
  );
}

function Header({ s }: { s: ShellState }) {
  const t = useT();
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const copy = async () => {
    const { address } = getState();
    if (address === '') return;
    await copyText(address);
    update({ copied: true });
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => update({ copied: false }), 2000);
  };

  return (
    <header className="header">
      <div className="header-main">
        <div className="header-title-row">
          <span id="header-title" className="header-title" title="TALVEX Premium Wallet">
            TALVEX Premium Wallet
          </span>
          <span id="version-pill" className="status-pill online">
            <span className="radar-beacon" />v{APP_VERSION}
          </span>
          <UpdatePill />
        </div>
        <div className="header-address-row">
          <span>{t('layout.activeAddress')}:</span>
          <span id="header-address" className="header-address">
            {shortAddress(s.address)}
          </span>
          <button id="copy-address" className="icon-button" title="Copy Address" onClick={() => void copy()}>
            {s.copied ? (
              <Check size={14} color="var(--accent-emerald)" data-copied="true" />
            ) : (
              <Copy size={14} color="var(--text-secondary)" />
            )}
          </button>
        </div>
      </div>
      <div className="header-actions">
        <CheckUpdatesButton />
        <LanguageSwitch />
        <button id="sync-button" className="btn-primary" onClick={() => startRefresh(getState().address)}>
          <RefreshCw size={15} className={s.busy ? 'spin-animation' : undefined} />
          {t('layout.sync')}
        </button>
      </div>
    </header>
  );
}

/** Sidebar, header and the active tab's screen. */
export function MainLayout() {
  const s = useShell();
  const { windowOpen } = useUpdateState();
  const Screen = TABS.find((t) => t.id === s.activeTab)?.screen;
  return (
    <div className="layout">
      <Sidebar s={s} />
      <main className="layout-main">
        <Header s={s} />
        <div id="content" data-active-tab={s.activeTab} className="content">
          <Suspense fallback={null}>{Screen && <Screen />}</Suspense>
        </div>
      </main>
      {windowOpen && (
        <Suspense fallback={null}>
          <UpdateWindow />
        </Suspense>
      )}
    </div>
  );
}
