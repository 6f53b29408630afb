// The "bridge" tab: three balance tiles from the data refresh, and the lock / burn form.
import { ArrowRightLeft, RefreshCw } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { Card, Inset, SelectField, TextField } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { runBridge } from './flow';
import { bridge, type Direction } from './state';

/** The two directions, named the same in both languages. */
const DIRECTIONS: readonly { value: Direction; label: string }[] = [
  { value: 'l1-to-bsc', label: 'TALVEX L1 -> BSC (Lock & Mint)' },
  { value: 'bsc-to-l1', label: 'BSC -> TALVEX L1 (Burn & Release)' },
];

export function BridgeScreen() {
  const s = useShell();
  const b = bridge.use();
  const t = useT();
  return (
    <section data-tab="bridge">
      <Card icon={<RefreshCw size={18} className="text-cyan" />} title={t('bridge.title')}>
        <p className="card-note">{t('bridge.note')}</p>
        <div className="tiles-3">
          <Inset caption={t('bridge.tvx')}>
            <div id="bridge-tvx" className="figure text-neon">
              {localeNumber(s.tokenBalance) + ' TVX'}
            </div>
          </Inset>
          <Inset caption={t('bridge.mtvx')}>
            <div id="bridge-mtvx" className="figure text-amber">
              {localeNumber(s.mirrorBalance) + ' mTVX'}
            </div>
          </Inset>
          <Inset caption={t('bridge.gas')}>
            <div id="bridge-gas" className="figure text-cyan">
              {localeNumber(s.nativeBalance) + ' gTVX'}
            </div>
          </Inset>
        </div>
        <SelectField<Direction>
          id="bridge-direction"
          label={t('bridge.direction')}
          value={b.direction}
          options={DIRECTIONS}
          onChange={(direction) => bridge.set({ direction })}
        />
        <TextField
          id="bridge-amount"
          label={t('bridge.amount')}
          placeholder={t('bridge.amountPlaceholder')}
          value={b.amount}
          onChange={(amount) => bridge.set({ amount })}
        />
        <button id="bridge-button" className="btn-primary btn-block" onClick={() => void runBridge()}>
          <ArrowRightLeft size={16} />
          {t('bridge.execute')}
        </button>
      </Card>
    </section>
  );
}
