// The "staking" tab: a new position with one of four lock tiers, and the positions of the last read.
import { Layers } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { translate, type Language } from '../../shell/i18n';
import { Card, DataTable, SelectField, TextField } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { rowFlow, stake } from './flow';
import { LOCK_TIERS, staking, type Position } from './state';

/** The table's cells, as text, in column order (without the buttons). */
export function positionCells(p: Position, language: Language): string[] {
  return [
    '#' + p.index,
    localeNumber(p.amount) + ' TVX',
    translate(language, 'staking.days', { days: p.lockDays }),
    String(p.apr) + '%',
    Number(p.pendingReward).toFixed(4) + ' TVX',
  ];
}

export function StakingScreen() {
  const { language } = useShell();
  const st = staking.use();
  const t = useT();
  return (
    <section data-tab="staking" className="screen">
      <Card icon={<Layers size={18} className="text-neon" />} title={t('staking.newTitle')}>
        <div className="row-2">
          <TextField
            id="stake-amount"
            label={t('staking.amount')}
            placeholder="0.0"
            value={st.stakeAmount}
            onChange={(stakeAmount) => staking.set({ stakeAmount })}
          />
          <SelectField
            id="stake-lock"
            label={t('staking.lock')}
            value={st.lockDays}
            options={LOCK_TIERS.map((tier) => ({ value: tier.days, label: t(tier.label) }))}
            onChange={(lockDays) => staking.set({ lockDays })}
          />
        </div>
        <button id="stake-button" className="btn-primary btn-block" onClick={() => void stake()}>
          <Layers size={16} />
          {t('staking.confirm')}
        </button>
      </Card>
      <Card titleId="positions-heading" title={t('staking.positions', { count: st.positions.length })}>
        <DataTable
          id="positions-table"
          columns={[
            t('staking.colId'),
            t('staking.colAmount'),
            t('staking.colLock'),
            t('staking.colApr'),
            t('staking.colPending'),
            { label: t('staking.colAction'), right: true },
          ]}
          empty={{ id: 'positions-empty', text: t('staking.empty') }}
        >
          {st.positions.map((p) => {
            const [id, amount, lock, apr, pending] = positionCells(p, language);
            return (
              <tr key={p.index} data-index={p.index}>
                <td className="mono">{id}</td>
                <td className="strong">{amount}</td>
                <td>{lock}</td>
                <td className="text-emerald">{apr}</td>
                <td className="mono text-cyan">{pending}</td>
                <td className="right">
                  <div className="row-actions">
                    <button className="btn-secondary" data-action="claim" onClick={() => void rowFlow('claimReward', p.index)}>
                      {t('staking.claim')}
                    </button>
                    <button className="btn-danger" data-action="unstake" onClick={() => void rowFlow('unstake', p.index)}>
                      {t('staking.unstake')}
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
        </DataTable>
      </Card>
    </section>
  );
}
