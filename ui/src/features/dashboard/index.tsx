// The "dashboard" tab: the two balance cards, the transfer card and the local history.
import { CircleCheck, History, Send } from 'lucide-react';
import type { CachedTx } from '../../shell/cachedTx';
import { localeDateTime, localeNumber } from '../../shell/format';
import { Card, DataTable, SelectField, TextField } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { sendTransfer } from './flow';
import { transferForm, type TokenType } from './state';

const shortHash = (hash: string) => hash.slice(0, 10) + '...' + hash.slice(56);
const shortAddr = (address: string) => address.slice(0, 6) + '...' + address.slice(38);

function BalanceCard(props: { id: string; label: string; pill: string; variant: 'neon' | 'cyan'; amount: string; unit: string }) {
  return (
    <Card>
      <div className="balance-head">
        <span className="balance-label">{props.label}</span>
        <span className={'status-pill ' + props.variant}>{props.pill}</span>
      </div>
      <div className="balance-figure">
        <span id={props.id} className={'balance-amount text-' + props.variant}>
          {localeNumber(props.amount)}
        </span>
        <span className="balance-unit">{props.unit}</span>
      </div>
    </Card>
  );
}

function TransferCard() {
  const t = useT();
  const form = transferForm.use();
  return (
    <Card icon={<Send size={18} className="text-neon" />} title={t('dashboard.sendTitle')}>
      <TextField
        id="transfer-recipient"
        label={t('dashboard.recipient')}
        placeholder="0x..."
        value={form.recipient}
        onChange={(recipient) => transferForm.set({ recipient })}
      />
      <div className="row-2">
        <SelectField<TokenType>
          id="transfer-token-type"
          label={t('dashboard.tokenType')}
          value={form.tokenType}
          options={[
            { value: 'token', label: t('dashboard.optionToken') },
            { value: 'native', label: t('dashboard.optionNative') },
          ]}
          onChange={(tokenType) => transferForm.set({ tokenType })}
        />
        <TextField
          id="transfer-amount"
          label={t('dashboard.amount')}
          type="number"
          placeholder="0.0"
          value={form.amount}
          onChange={(amount) => transferForm.set({ amount })}
        />
      </div>
      <button id="transfer-send" className="btn-primary btn-block" onClick={() => void sendTransfer()}>
        <Send size={16} />
        {t('dashboard.send')}
      </button>
      {form.lastConfirmedHash !== '' && (
        <div id="transfer-hash-box" className="confirm-box">
          <span className="text-cyan">{t('dashboard.confirmed')}</span>
          <span id="transfer-hash" className="mono confirm-value">
            {form.lastConfirmedHash}
          </span>
        </div>
      )}
    </Card>
  );
}

function HistoryCard({ history }: { history: readonly CachedTx[] }) {
  const t = useT();
  return (
    <Card icon={<History size={18} className="text-cyan" />} title={t('dashboard.historyTitle')}>
      <DataTable
        id="history-table"
        columns={[
          t('dashboard.colHash'),
          t('dashboard.colFrom'),
          t('dashboard.colTo'),
          t('dashboard.colAmount'),
          t('dashboard.colTime'),
          { label: t('dashboard.colStatus'), right: true },
        ]}
        empty={{ id: 'history-empty', text: t('dashboard.historyEmpty') }}
      >
        {history.map((tx, i) => (
          <tr key={tx.tx_hash + i} data-hash={tx.tx_hash}>
            <td className="mono text-cyan">{shortHash(tx.tx_hash)}</td>
            <td className="mono">{shortAddr(tx.from_address)}</td>
            <td className="mono">{shortAddr(tx.to_address)}</td>
            <td className="strong">{tx.amount}</td>
            <td className="secondary wrap">{localeDateTime(tx.timestamp)}</td>
            <td className="right">
              <span className="status-pill online">
                <CircleCheck size={12} /> {tx.status}
              </span>
            </td>
          </tr>
        ))}
      </DataTable>
    </Card>
  );
}

export function DashboardScreen() {
  const s = useShell();
  const t = useT();
  return (
    <section data-tab="dashboard" className="screen">
      <div className="balance-grid">
        <BalanceCard
          id="balance-token"
          label={t('dashboard.tokenBalance')}
          pill="Token"
          variant="neon"
          amount={s.tokenBalance}
          unit="TVX"
        />
        <BalanceCard
          id="balance-native"
          label={t('dashboard.nativeBalance')}
          pill="gTVX (Gas)"
          variant="cyan"
          amount={s.nativeBalance}
          unit="gTVX"
        />
      </div>
      <TransferCard />
      <HistoryCard history={s.history} />
    </section>
  );
}
