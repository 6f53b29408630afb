// The "bridge" tab: three balance tiles from the data refresh, and the lock / burn flow.
import { ArrowRightLeft, RefreshCw } from 'lucide-react';
import type { CSSProperties } from 'react';
import { followUps } from '../../shell/followUps';
import { localeNumber } from '../../shell/format';
import { getState, pick, post, setBusy, useShell } from '../../shell/store';
import { featureState } from '../../shell/featureState';
import { burn, lock, type Direction } from './flow';

const bridge = featureState({ direction: 'l1-to-bsc' as Direction, amount: '' });

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

async function run(): Promise<void> {
  const { direction, amount } = bridge.get();
  const { signer, address } = getState();
  if (amount === '' || signer === null) return;
  setBusy(true);
  post('info', '正在构造跨链桥交易...', 'Constructing bridge transaction...');
  try {
    if (direction === 'l1-to-bsc') {
      await lock(signer, amount);
      post('success', 'L1 锁定交易成功！等待中继器在 BSC 铸造代币...', 'L1 lock transaction confirmed! Relay bridge is minting tokens on BSC...');
    } else {
      await burn(signer, amount);
      post('success', 'BSC 销毁交易成功！等待中继器在 L1 释放代币...', 'BSC burn transaction confirmed! Relay bridge is releasing tokens on L1...');
    }
    bridge.set({ amount: '' });
    followUps.dataRefresh(address);
  } catch (e) {
    post('error', '跨链交易失败: ' + message(e), 'Bridge transaction failed: ' + message(e));
  } finally {
    setBusy(false);
  }
}

const tile: CSSProperties = {
  padding: 16,
  borderRadius: 10,
  background: 'hsla(222, 30%, 6%, 0.85)',
  border: '1px solid var(--border-subtle)',
};
const caption: CSSProperties = { fontSize: 13, color: 'var(--text-secondary)', marginBottom: 8 };
const figure: CSSProperties = { fontFamily: 'var(--font-display)', fontSize: 20, fontWeight: 700 };
const label: CSSProperties = { display: 'block', fontSize: 13, color: 'var(--text-secondary)', margin: '16px 0 6px' };

export function BridgeScreen() {
  const s = useShell();
  const b = bridge.use();
  const t = (zh: string, en: string) => pick(s.language, zh, en);
  return (
    <section data-tab="bridge">
      <div className="glow-card" style={{ padding: 24 }}>
        <h3 style={{ display: 'flex', alignItems: 'center', gap: 10, margin: '0 0 10px', fontSize: 18 }}>
          <RefreshCw size={20} className="text-cyan" />
          {t('TALVEX L1 ↔ BSC 双链跨链桥', 'TALVEX L1 ↔ BSC Cross-Chain Bridge')}
        </h3>
        <p style={{ fontSize: 14, color: 'var(--text-secondary)', lineHeight: 1.6, margin: '0 0 18px' }}>
          {t(
            '在 TALVEX Chain (L1 原生链) 与 Binance Smart Chain (BSC 主网) 之间划转您的 TVX 资产。',
            'Transfer your TVX assets between TALVEX Chain (L1 Native) and Binance Smart Chain (BSC Mainnet).',
          )}
        </p>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 14 }}>
          <div style={tile}>
            <div style={caption}>{t('TALVEX L1 代币余额', 'TALVEX L1 Balance')}</div>
            <div id="bridge-tvx" style={figure} className="text-neon">
              {localeNumber(s.tokenBalance) + ' TVX'}
            </div>
          </div>
          <div style={tile}>
            <div style={caption}>{t('BSC 主网 mTVX 余额', 'BSC mTVX Balance')}</div>
            <div id="bridge-mtvx" style={figure} className="text-amber">
              {localeNumber(s.mirrorBalance) + ' mTVX'}
            </div>
          </div>
          <div style={tile}>
            <div style={caption}>{t('原生 L1 gTVX (Gas) 余额', 'Native L1 gTVX (Gas) Balance')}</div>
            <div id="bridge-gas" style={figure} className="text-cyan">
              {localeNumber(s.nativeBalance) + ' gTVX'}
            </div>
          </div>
        </div>
        <label style={label} htmlFor="bridge-direction">
          {t('跨链方向:', 'Bridge Direction:')}
        </label>
        <select
          id="bridge-direction"
          className="cyber-input"
          value={b.direction}
          onChange={(e) => bridge.set({ direction: e.target.value as Direction })}
        >
          <option value="l1-to-bsc">TALVEX L1 -&gt; BSC (Lock &amp; Mint)</option>
          <option value="bsc-to-l1">BSC -&gt; TALVEX L1 (Burn &amp; Release)</option>
        </select>
        <label style={label} htmlFor="bridge-amount">
          {t('跨链数量 (TVX):', 'Bridge Amount (TVX):')}
        </label>
        <input
          id="bridge-amount"
          className="cyber-input"
          placeholder={t('输入跨链数额', 'Enter amount')}
          value={b.amount}
          onChange={(e) => bridge.set({ amount: e.target.value })}
        />
        <button id="bridge-button" className="btn-primary" style={{ width: '100%', marginTop: 20 }} onClick={() => void run()}>
          <ArrowRightLeft size={16} />
          {t('安全签名并执行跨链划转', 'Sign & Execute Cross-Chain Transfer')}
        </button>
      </div>
    </section>
  );
}
