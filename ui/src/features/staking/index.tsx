// The "staking" tab: a new position with one of four lock tiers, and the positions of the last read.
import { Layers } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { pick, useShell } from '../../shell/store';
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
  const s = useShell();
  const st = staking.use();
  const t = (zh: string, en: string) => pick(s.language, zh, en);
  return (
    <section data-tab="staking" style={{ display: 'flex', flexDirection: 'column', gap: 20 }}>
      <div className="glow-card" style={{ padding: 22 }}>
        <h3 className="card-title">
          <Layers size={18} className="text-neon" />
          {t('新建 TVX 收益质押仓位', 'Create New TVX Staking Position')}
        </h3>
        <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 14 }}>
          <div>
            <label className="field-label" htmlFor="stake-amount">
              {t('质押数量 (TVX):', 'Staking Amount (TVX):')}
            </label>
            <input
              id="stake-amount"
              className="cyber-input"
              placeholder="0.0"
              value={st.stakeAmount}
              onChange={(e) => staking.set({ stakeAmount: e.target.value })}
            />
          </div>
          <div>
            <label className="field-label" htmlFor="stake-lock">
              {t('选择锁仓周期:', 'Select Lock Duration:')}
            </label>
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
          </div>
        </div>
        <button id="stake-button" className="btn-primary" style={{ width: '100%', marginTop: 18 }} onClick={() => void stake()}>
          <Layers size={16} />
          {t('确认锁定质押', 'Confirm Staking')}
        </button>
      </div>
      <div className="glow-card" style={{ padding: 22 }}>
        <h3 id="positions-heading" className="card-title">
          {t('活跃质押仓位 (', 'Active Staking Positions (') + st.positions.length + ')'}
        </h3>
        {st.positions.length === 0 ? (
          <div id="positions-empty" className="empty-text">
            {t('暂无任何活跃的质押资产', 'No active staking positions found')}
          </div>
        ) : (
          <div className="table-scroll">
            <table id="positions-table" className="data-table">
              <thead>
                <tr>
                  <th>{t('仓位 ID', 'Position ID')}</th>
                  <th>{t('质押数量', 'Staked Amount')}</th>
                  <th>{t('锁仓周期', 'Lockup Period')}</th>
                  <th>{t('APR 利率', 'APR')}</th>
                  <th>{t('待领利息', 'Pending Interest')}</th>
                  <th className="right">{t('操作', 'Action')}</th>
                </tr>
              </thead>
              <tbody>
                {st.positions.map((p) => {
                  const [id, amount, lock, apr, pending] = positionCells(p, s.language);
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
              </tbody>
            </table>
          </div>
        )}
      </div>
    </section>
  );
}
