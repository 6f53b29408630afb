// The "governance" tab: every proposal of the contract, and votes on the open ones.
import { Vote } from 'lucide-react';
import { localeNumber } from '../../shell/format';
import { Card } from '../../shell/parts';
import { useT } from '../../shell/store';
import { vote } from './flow';
import { governance, statusLook } from './state';

export function GovernanceScreen() {
  const { proposals } = governance.use();
  const t = useT();
  return (
    <section data-tab="governance" className="screen">
      <Card icon={<Vote size={18} className="text-neon" />} title={t('governance.title')}>
        <p className="card-note flush">{t('governance.note')}</p>
      </Card>
      <h3 id="proposals-heading" className="card-title flush">
        {t('governance.heading', { count: proposals.length })}
      </h3>
      {proposals.length === 0 ? (
        <div id="proposals-empty" className="glow-card empty-text">
          {t('governance.empty')}
        </div>
      ) : (
        proposals.map((p) => {
          const look = statusLook(p.status);
          return (
            <div key={p.id} className="glow-card proposal-card" data-id={p.id}>
              <div className="proposal-head">
                <div data-role="title" className="proposal-title">
                  {t('governance.proposal', { id: p.id, title: p.title })}
                </div>
                <span className={'status-pill ' + look.pill} data-role="status">
                  {t(look.label)}
                </span>
              </div>
              <p data-role="description" className="proposal-description">
                {p.description}
              </p>
              <div className="proposal-foot">
                <div className="proposal-votes">
                  <span className="text-neon" data-role="for">
                    {t('governance.for', { amount: localeNumber(p.forVotes) })}
                  </span>
                  <span className="text-danger" data-role="against">
                    {t('governance.against', { amount: localeNumber(p.againstVotes) })}
                  </span>
                  {p.quadraticVoting && (
                    <span className="status-pill cyan" data-role="quadratic">
                      {t('governance.quadratic')}
                    </span>
                  )}
                </div>
                {look.votable && (
                  <div className="row-actions">
                    <button className="btn-primary" data-action="vote-for" onClick={() => void vote(p.id, true)}>
                      {t('governance.voteFor')}
                    </button>
                    <button className="btn-danger" data-action="vote-against" onClick={() => void vote(p.id, false)}>
                      {t('governance.voteAgainst')}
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
