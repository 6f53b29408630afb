// The governance contract, the proposal read and the vote flow.
import type { JsonRpcProvider } from 'ethers';
import { contract } from '../../chain/contract';
import { formatUnits } from '../../chain/formatUnits';
import { operationSigner } from '../../chain/operationSigner';
import { primaryProvider } from '../../chain/primaryProvider';
import { wait } from '../../chain/wait';
import { dataRefresh } from '../../shell/dataRefresh';
import { featureStore } from '../../shell/featureStore';
import { errorMessage } from '../../shell/format';
import { getState, post, setBusy } from '../../shell/store';

export const GOVERNANCE_ABI = [
  'function proposalCount() external view returns (uint256)',
  'function proposals(uint256 id) external view returns (tuple(uint256 id, address proposer, string title, string description, uint256 startTime, uint256 endTime, uint256 startBlock, uint256 forVotes, uint256 againstVotes, bool executed, bool canceled, uint8 status, bool quadraticVoting))',
  'function vote(uint256 proposalId, bool support) external',
  'function propose(string title, string description, bool quadraticVoting) external returns (uint256)',
] as const;

export interface Proposal {
  /** The tuple's id, which the vote sends; not the position it was read at. */
  id: number;
  title: string;
  description: string;
  forVotes: string;
  againstVotes: string;
  status: number;
  quadraticVoting: boolean;
}

export const governance = featureStore({ proposals: [] as readonly Proposal[] });

/** Label and pill of a status code; only 0 takes votes. */
export function statusLook(status: number): { zh: string; en: string; pill: 'online' | 'neon'; votable: boolean } {
  switch (status) {
    case 0:
      return { zh: '进行中', en: 'Active', pill: 'online', votable: true };
    case 1:
      return { zh: '已通过', en: 'Passed', pill: 'neon', votable: false };
    case 3:
      return { zh: '已执行', en: 'Executed', pill: 'neon', votable: false };
    default:
      return { zh: '已结束', en: 'Ended', pill: 'neon', votable: false };
  }
}

/** proposalCount, then ids 1 to count strictly one after the other; an unreadable id is left out. */
export async function readProposals(provider: Promise<JsonRpcProvider>): Promise<Proposal[]> {
  let gov;
  let count: bigint;
  try {
    gov = contract('TVX_GOVERNANCE', GOVERNANCE_ABI, await provider);
    count = await gov.proposalCount();
  } catch (e) {
    console.error('Gov proposals fetch failed:', e);
    return [];
  }
  const list: Proposal[] = [];
  for (let id = 1n; id <= count; id++) {
    try {
      const p = await gov.proposals(id);
      list.push({
        id: Number(p.id),
        title: p.title,
        description: p.description,
        forVotes: formatUnits(p.forVotes),
        againstVotes: formatUnits(p.againstVotes),
        status: Number(p.status),
        quadraticVoting: p.quadraticVoting,
      });
    } catch (e) {
      console.error('Proposal query failed for ID:', id, e);
    }
  }
  return list;
}

export async function vote(id: number, support: boolean): Promise<void> {
  const { signer, address } = getState();
  if (signer === null) return;
  setBusy(true);
  if (support) post('info', '正在对提案 #' + id + ' 投出赞成票...', 'Voting FOR proposal #' + id + '...');
  else post('info', '正在对提案 #' + id + ' 投出反对票...', 'Voting AGAINST proposal #' + id + '...');
  let provider: JsonRpcProvider | undefined;
  try {
    provider = await primaryProvider();
    const gov = contract('TVX_GOVERNANCE', GOVERNANCE_ABI, operationSigner(signer, provider));
    await wait(await gov.vote(id, support));
    if (support) post('success', '对提案 #' + id + ' 投赞成票成功！', 'Voted FOR proposal #' + id + ' successfully!');
    else post('success', '对提案 #' + id + ' 投反对票成功！', 'Voted AGAINST proposal #' + id + ' successfully!');
    void dataRefresh(address);
  } catch (e) {
    post('error', '投票失败: ' + errorMessage(e), 'Voting failed: ' + errorMessage(e));
  } finally {
    provider?.destroy();
    setBusy(false);
  }
}
