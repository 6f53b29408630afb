// The "dashboard" tab: the two balance cards, the transfer card and the local history.
import { CircleCheck, History, Send } from 'lucide-react';
import type { CachedTx } from '../../shell/cachedTx';
import { localeDateTime, localeNumber } from '../../shell/format';
import { Card, DataTable, Field, TextField } from '../../shell/parts';
import { useShell, useT } from '../../shell/store';
import { sendTransfer, transferForm, type TokenType } from './transfer';

const shortHash = (hash: string) => hash.slice(0, 10) + '...' + hash.slice(56);
const shortAddr = (address: string) => address.slice(0, 6) + '...' + address.slice(38);

function BalanceCard(props: { id: string; label: string; pill: string; variant: 'neon' | 'cyan'; amount: string; unit: string }) {
  return (
    <Card>
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', gap: 10 }}>
        <span style={{ fontSize: 14, color: 'var(--text-secondary)', fontWeight: 600 }}>{props.label}</span>
        <span className={'status-pill ' + props.variant}>{props.pill}</span>
      </div>
      <div style={{ display: 'flex', alignItems: 'baseline', gap: 10, marginTop: 18 }}>
        <span id={props.id} className={'text-' + props.variant} style={{ fontFamily: 'var(--font-display)', fontSize: 32, fontWeight: 700 }}>
          {localeNumber(props.amount)}
        </span>
        <span style={{ color: 'var(--text-secondary)', fontWeight: 600 }}>{props.unit}</span>
      </div>
    </Card>
  );
}

function TransferCard() {
  const t = useT();
  const form = transferForm.use();
  return (
    <Card icon={<Send size={18} className="text-neon" />} title={t('安全签名发送转账', 'Secure Sign & Send Transaction')}>
      <TextField
        id="transfer-recipient"
        label={t('接收者钱包地址 (Address):', 'Recipient Wallet Address:')}
        placeholder="0x..."
        value={form.recipient}
        onChange={(recipient) => transferForm.set({ recipient })}
      />
      <div className="row-2">
        <Field id="transfer-token-type" label={t('代币类型 (Token Type):', 'Token Type:')}>
          <div className="select-wrap">
            <select
              id="transfer-token-type"
              className="cyber-input"
              value={form.tokenType}
              onChange={(e) => transferForm.set({ tokenType: e.target.value as TokenType })}
            >
              <option value="token">{t('TVX 代币 (L1 ERC-20)', 'TVX Token (L1 ERC-20)')}</option>
              <option value="native">{t('主网原生 Gas (gTVX)', 'Native Gas (gTVX)')}</option>
            </select>
          </div>
        </Field>
        <TextField
          id="transfer-amount"
          label={t('转账数量 (Amount):', 'Amount:')}
          type="number"
          placeholder="0.0"
          value={form.amount}
          onChange={(amount) => transferForm.set({ amount })}
        />
      </div>
      <button id="transfer-send" className="btn-primary btn-block" onClick={() => void sendTransfer()}>
        <Send size={16} />
        {t('安全签名并发起转账', 'Secure Sign & Send')}
      </button>
      {form.lastConfirmedHash !== '' && (
        <div
          id="transfer-hash-box"
          style={{
            marginTop: 14,
            padding: '10px 12px',
            borderRadius: 8,
            fontSize: 13,
            wordBreak: 'break-all',
            background: 'hsla(var(--hue-cyan), 100%, 50%, 0.08)',
            border: '1px solid hsla(var(--hue-cyan), 100%, 50%, 0.25)',
          }}
        >
          <span className="text-cyan">{t('交易已确认！区块 Hash: ', 'Tx Confirmed! Block Hash: ')}</span>
          <span id="transfer-hash" className="mono" style={{ color: '#fff' }}>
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
    <Card icon={<History size={18} className="text-cyan" />} title={t('本地交易历史 (SQLite 缓存)', 'Local Transaction History (SQLite Cache)')}>
      <DataTable
        id="history-table"
        columns={[t('交易哈希', 'Tx Hash'), t('发送方', 'From'), t('接收方', 'To'), t('数量', 'Amount'), t('时间', 'Time'), { label: t('状态', 'Status'), right: true }]}
        empty={{ id: 'history-empty', text: t('暂无本地交易记录', 'No local transaction history recorded') }}
      >
        {history.map((tx, i) => (
          <tr key={tx.tx_hash + i} data-hash={tx.tx_hash}>
            <td className="mono text-cyan">{shortHash(tx.tx_hash)}</td>
            <td className="mono">{shortAddr(tx.from_address)}</td>
            <td className="mono">{shortAddr(tx.to_address)}</td>
            <td style={{ fontWeight: 700 }}>{tx.amount}</td>
            <td style={{ color: 'var(--text-secondary)' }}>{localeDateTime(tx.timestamp)}</td>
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
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 1fr', gap: 20 }}>
        <BalanceCard
          id="balance-token"
          label={t('TVX 代币余额 (L1 ERC-20)', 'TVX Token Balance (L1 ERC-20)')}
          pill="Token"
          variant="neon"
          amount={s.tokenBalance}
          unit="TVX"
        />
        <BalanceCard
          id="balance-native"
          label={t('主网 gTVX (Gas) 余额', 'Native gTVX (Gas) Balance')}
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
