// The "bridge" tab: three balance tiles from the data refresh, and the lock / burn flow.
import { ArrowRightLeft, RefreshCw } from 'lucide-react';
import { followUps } from '../../shell/followUps';
import { localeNumber } from '../../shell/format';
import { Card, Field, Inset, TextField } from '../../shell/parts';
import { getState, post, setBusy, useShell, useT } from '../../shell/store';
import { featureStore } from '../../shell/featureStore';
import { burn, lock, type Direction } from './flow';

const bridge = featureStore({ direction: 'l1-to-bsc' as Direction, amount: '' });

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

export function BridgeScreen() {
  const s = useShell();
  const b = bridge.use();
  const t = useT();
  return (
    <section data-tab="bridge">
      <Card icon={<RefreshCw size={18} className="text-cyan" />} title={t('TALVEX L1 ↔ BSC 双链跨链桥', 'TALVEX L1 ↔ BSC Cross-Chain Bridge')}>
        <p className="card-note">
          {t(
            '在 TALVEX Chain (L1 原生链) 与 Binance Smart Chain (BSC 主网) 之间划转您的 TVX 资产。',
            'Transfer your TVX assets between TALVEX Chain (L1 Native) and Binance Smart Chain (BSC Mainnet).',
          )}
        </p>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 14, marginBottom: 18 }}>
          <Inset caption={t('TALVEX L1 代币余额', 'TALVEX L1 Balance')}>
            <div id="bridge-tvx" className="figure text-neon">
              {localeNumber(s.tokenBalance) + ' TVX'}
            </div>
          </Inset>
          <Inset caption={t('BSC 主网 mTVX 余额', 'BSC mTVX Balance')}>
            <div id="bridge-mtvx" className="figure text-amber">
              {localeNumber(s.mirrorBalance) + ' mTVX'}
            </div>
          </Inset>
          <Inset caption={t('原生 L1 gTVX (Gas) 余额', 'Native L1 gTVX (Gas) Balance')}>
            <div id="bridge-gas" className="figure text-cyan">
              {localeNumber(s.nativeBalance) + ' gTVX'}
            </div>
          </Inset>
        </div>
        <Field id="bridge-direction" label={t('跨链方向:', 'Bridge Direction:')}>
          <div className="select-wrap">
            <select
              id="bridge-direction"
              className="cyber-input"
              value={b.direction}
              onChange={(e) => bridge.set({ direction: e.target.value as Direction })}
            >
              <option value="l1-to-bsc">TALVEX L1 -&gt; BSC (Lock &amp; Mint)</option>
              <option value="bsc-to-l1">BSC -&gt; TALVEX L1 (Burn &amp; Release)</option>
            </select>
          </div>
        </Field>
        <TextField
          id="bridge-amount"
          label={t('跨链数量 (TVX):', 'Bridge Amount (TVX):')}
          placeholder={t('输入跨链数额', 'Enter amount')}
          value={b.amount}
          onChange={(amount) => bridge.set({ amount })}
        />
        <button id="bridge-button" className="btn-primary btn-block" onClick={() => void run()}>
          <ArrowRightLeft size={16} />
          {t('安全签名并执行跨链划转', 'Sign & Execute Cross-Chain Transfer')}
        </button>
      </Card>
    </section>
  );
}
