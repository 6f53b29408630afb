import { Check, CircleCheck, CircleX, Copy, Info, RefreshCw, Settings, Sparkles, TriangleAlert } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { APP_VERSION } from '../config';
import { CheckUpdatesButton, UpdatePill, UpdateWindow } from '../update/UpdateWindow';
import { shortAddress } from './address';
import { copyText } from './clipboard';
import { followUps } from './followUps';
import { getState, pick, update, useShell, type ShellState } from './store';
import { TABS } from './tabs';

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
  return (
    <aside
      style={{
        width: 250,
        flex: 'none',
        display: 'flex',
        flexDirection: 'column',
        background: 'var(--panel-color)',
        borderRight: '1px solid var(--border-color)',
        padding: '22px 14px 16px',
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '0 6px 22px' }}>
        <img src="/logo.png" alt="TALVEX Logo" width={34} height={34} style={{ filter: 'drop-shadow(0 0 10px rgba(255, 42, 95, 0.4))' }} />
        <div>
          <div style={{ fontFamily: 'var(--font-display)', fontWeight: 700, fontSize: 16, letterSpacing: 1 }}>TALVEX L1</div>
          <div style={{ fontSize: 11, color: 'var(--text-secondary)', letterSpacing: 1.2 }}>TREASURY CLIENT</div>
        </div>
      </div>
      <nav style={{ display: 'flex', flexDirection: 'column', gap: 4 }}>
        {TABS.map(({ id, zh, en, icon: Icon }) => (
          <button
            key={id}
            id={'tab-' + id}
            className={'tab-button' + (s.activeTab === id ? ' active' : '')}
            onClick={() => update({ activeTab: id })}
          >
            <Icon size={18} />
            {pick(s.language, zh, en)}
          </button>
        ))}
      </nav>
      <div style={{ flex: 1 }} />
      <div
        id="telemetry"
        style={{
          padding: 12,
          borderRadius: 10,
          background: 'hsla(222, 30%, 6%, 0.8)',
          border: '1px solid var(--border-subtle)',
        }}
      >
        <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', marginBottom: 8 }}>
          <div style={{ display: 'flex', alignItems: 'center', gap: 10, fontSize: 12, fontWeight: 700, letterSpacing: 0.6 }}>
            <span className="radar-beacon" />
            {pick(s.language, '引擎遥测日志', 'Telemetry Log')}
          </div>
          <LevelIcon level={s.entry.level} />
        </div>
        <div
          id="telemetry-text"
          style={{ fontFamily: 'var(--font-mono)', fontSize: 11, lineHeight: 1.5, color: 'var(--text-secondary)', wordBreak: 'break-all' }}
        >
          {pick(s.language, s.entry.zh, s.entry.en)}
        </div>
      </div>
    </aside>
  );
}

function Header({ s }: { s: ShellState }) {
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
    <header
      style={{
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        gap: 16,
        padding: '14px 24px',
        background: 'var(--panel-color)',
        borderBottom: '1px solid var(--border-color)',
      }}
    >
      <div style={{ minWidth: 0 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
          <span style={{ fontFamily: 'var(--font-display)', fontWeight: 700, fontSize: 17, color: 'var(--text-primary)' }}>
            TALVEX Premium Wallet
          </span>
          <span id="version-pill" className="status-pill online">
            <span className="radar-beacon" />v{APP_VERSION}
          </span>
          <UpdatePill />
        </div>
        <div style={{ display: 'flex', alignItems: 'center', gap: 6, marginTop: 6, fontSize: 13, color: 'var(--text-secondary)' }}>
          <span>{pick(s.language, '活跃地址', 'Active Address')}:</span>
          <span id="header-address" style={{ fontFamily: 'var(--font-mono)', color: 'var(--text-primary)' }}>
            {shortAddress(s.address)}
          </span>
          <button
            id="copy-address"
            title="Copy Address"
            onClick={() => void copy()}
            style={{ display: 'inline-flex', padding: 2, border: 'none', background: 'transparent', cursor: 'pointer' }}
          >
            {s.copied ? (
              <Check size={14} color="var(--accent-emerald)" data-copied="true" />
            ) : (
              <Copy size={14} color="var(--text-secondary)" />
            )}
          </button>
        </div>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, flex: 'none' }}>
        <CheckUpdatesButton />
        <button
          id="language-button"
          className="btn-secondary"
          onClick={() => update({ language: getState().language === 'zh' ? 'en' : 'zh' })}
        >
          <Settings size={15} />
          {s.language === 'zh' ? 'EN' : '中文'}
        </button>
        <button id="sync-button" className="btn-primary" onClick={() => followUps.dataRefresh(getState().address)}>
          <RefreshCw size={15} className={s.busy ? 'spin-animation' : undefined} />
          {pick(s.language, '刷新', 'Sync')}
        </button>
      </div>
    </header>
  );
}

/** Sidebar, header and the active tab's screen. */
export function MainLayout() {
  const s = useShell();
  const Screen = TABS.find((t) => t.id === s.activeTab)?.screen;
  return (
    <div style={{ display: 'flex', height: '100vh' }}>
      <Sidebar s={s} />
      <main style={{ flex: 1, minWidth: 0, overflowY: 'auto' }}>
        <Header s={s} />
        <div id="content" data-active-tab={s.activeTab} style={{ padding: 24 }}>
          {Screen && <Screen />}
        </div>
      </main>
      <UpdateWindow />
    </div>
  );
}
