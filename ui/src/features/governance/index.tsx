// The "governance" tab: every proposal of the contract, and votes on the open ones.
import { Vote } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { Card } from '../../shell/parts';
import { useT } from '../../shell/store';
import { registerTabLoader } from '../../shell/tabLoaders';
import { governance, readProposals, statusLook, vote } from './proposals';

registerTabLoader('governance', async ({ provider }) => {
  governance.set({ proposals: await readProposals(provider()) });
});

export function GovernanceScreen() {
  const { proposals } = governance.use();
  const t = useT();
  return (
    <section data-tab="governance" className="screen">
      <Card icon={<Vote size={18} className="text-neon" />} title={t('TALVEX DAO 社区决策中心', 'TALVEX DAO Community Decision Center')}>
        <p className="card-note" style={{ margin: 0 }}>
          {t(
            '每个 TVX 持有者均可通过提案进行链上治理投票。质押池中的 TVX 代币将根据二次方计票规则（持币的平方根作为选票权重）进行决策比重折算，彻底降低巨鲸对社区方向的垄断。',
            'Every TVX holder can vote on-chain through proposals. Staking pool tokens are scaled using quadratic voting rules (the square root of holdings as voting weight) to significantly reduce whale monopoly.',
          )}
        </p>
      </Card>
      <h3 id="proposals-heading" className="card-title" style={{ margin: 0 }}>
        {t('社区活跃提案 (', 'Active Community Proposals (') + proposals.length + ')'}
      </h3>
      {proposals.length === 0 ? (
        <div id="proposals-empty" className="glow-card empty-text">
          {t('暂无活跃的治理提案', 'No active governance proposals found')}
        </div>
      ) : (
        proposals.map((p) => {
          const look = statusLook(p.status);
          return (
            <div key={p.id} className="glow-card proposal-card" data-id={p.id} style={{ padding: 20 }}>
              <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'flex-start', gap: 12 }}>
                <div data-role="title" style={{ fontSize: 17, fontWeight: 700 }}>
                  {t('提案', 'Proposal') + ' #' + p.id + ': ' + p.title}
                </div>
                <span className={'status-pill ' + look.pill} data-role="status">
                  {t(look.zh, look.en)}
                </span>
              </div>
              <p data-role="description" style={{ margin: '10px 0 16px', color: 'var(--text-secondary)', fontSize: 14, lineHeight: 1.5 }}>
                {p.description}
              </p>
              <div style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 12, flexWrap: 'wrap' }}>
                <div style={{ display: 'flex', alignItems: 'center', gap: 16, fontSize: 14, fontWeight: 600 }}>
                  <span className="text-neon" data-role="for">
                    {t('赞成票: ', 'For: ') + localeNumber(p.forVotes) + ' TVX'}
                  </span>
                  <span className="text-danger" data-role="against">
                    {t('反对票: ', 'Against: ') + localeNumber(p.againstVotes) + ' TVX'}
                  </span>
                  {p.quadraticVoting && (
                    <span className="status-pill cyan" data-role="quadratic">
                      {t('二次方计票', 'Quadratic')}
                    </span>
                  )}
                </div>
                {look.votable && (
                  <div style={{ display: 'flex', gap: 8 }}>
                    <button className="btn-primary" data-action="vote-for" onClick={() => void vote(p.id, true)}>
                      {t('投赞成票', 'Vote For')}
                    </button>
                    <button className="btn-danger" data-action="vote-against" onClick={() => void vote(p.id, false)}>
                      {t('投反对票', 'Vote Against')}
                    </button>
                  </div>
                )}
              </div>
            </div>
          );
        })
      )}
    </section>
  );
}
