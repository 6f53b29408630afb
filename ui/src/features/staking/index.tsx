// The "staking" tab: a new position with one of four lock tiers, and the positions of the last read.
import { Layers } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { Card, DataTable, Field, TextField } from '../../shell/parts';
import { pick, useShell, useT } from '../../shell/store';
import { registerTabLoader } from '../../shell/tabLoaders';
import { LOCK_TIERS, readPositions, rowFlow, stake, staking, type Position } from './positions';

registerTabLoader('staking', async ({ provider, address }) => {
  staking.set({ positions: await readPositions(provider(), address) });
});

/** The table's cells, as text, in column order (without the buttons). */
export function positionCells(p: Position, language: 'zh' | 'en'): string[] {
  return [
    '#' + p.index,
    localeNumber(p.amount) + ' TVX',
    p.lockDays + ' ' + pick(language, '天', 'Days'),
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
      <Card icon={<Layers size={18} className="text-neon" />} title={t('新建 TVX 收益质押仓位', 'Create New TVX Staking Position')}>
        <div className="row-2">
          <TextField
            id="stake-amount"
            label={t('质押数量 (TVX):', 'Staking Amount (TVX):')}
            placeholder="0.0"
            value={st.stakeAmount}
            onChange={(stakeAmount) => staking.set({ stakeAmount })}
          />
          <Field id="stake-lock" label={t('选择锁仓周期:', 'Select Lock Duration:')}>
            <div className="select-wrap">
              <select
                id="stake-lock"
                className="cyber-input"
                value={st.lockDays}
                onChange={(e) => staking.set({ lockDays: Number(e.target.value) })}
              >
                {LOCK_TIERS.map((tier) => (
                  <option key={tier.days} value={tier.days}>
                    {t(tier.zh, tier.en)}
                  </option>
                ))}
              </select>
            </div>
          </Field>
        </div>
        <button id="stake-button" className="btn-primary btn-block" onClick={() => void stake()}>
          <Layers size={16} />
          {t('确认锁定质押', 'Confirm Staking')}
        </button>
      </Card>
      <Card titleId="positions-heading" title={t('活跃质押仓位 (', 'Active Staking Positions (') + st.positions.length + ')'}>
        <DataTable
          id="positions-table"
          columns={[
            t('仓位 ID', 'Position ID'),
            t('质押数量', 'Staked Amount'),
            t('锁仓周期', 'Lockup Period'),
            t('APR 利率', 'APR'),
            t('待领利息', 'Pending Interest'),
            { label: t('操作', 'Action'), right: true },
          ]}
          empty={{ id: 'positions-empty', text: t('暂无任何活跃的质押资产', 'No active staking positions found') }}
        >
          {st.positions.map((p) => {
            const [id, amount, lock, apr, pending] = positionCells(p, language);
            return (
              <tr key={p.index} data-index={p.index}>
                <td className="mono">{id}</td>
                <td style={{ fontWeight: 700 }}>{amount}</td>
                <td>{lock}</td>
                <td className="text-emerald">{apr}</td>
                <td className="mono text-cyan">{pending}</td>
                <td className="right">
                  <div style={{ display: 'inline-flex', gap: 8 }}>
                    <button className="btn-secondary" data-action="claim" onClick={() => void rowFlow('claimReward', p.index)}>
                      {t('收获利息', 'Claim')}
                    </button>
                    <button className="btn-danger" data-action="unstake" onClick={() => void rowFlow('unstake', p.index)}>
                      {t('解仓退出', 'Unstake')}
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
