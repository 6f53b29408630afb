// The governance contract: the proposals read of the tab load and the vote.
import type { JsonRpcProvider } from 'ethers';
import { contract } from '../../chain/contract';
import { formatUnits } from '../../chain/formatUnits';
import { wait } from '../../chain/wait';
import { runOperation } from '../../shell/operation';
import type { TabLoader } from '../../shell/tabLoaders';
import { governance, type Proposal } from './state';

export const GOVERNANCE_ABI = [
  'function proposalCount() external view returns (uint256)',
  'function proposals(uint256 id) external view returns (tuple(uint256 id, address proposer, string title, string description, uint256 startTime, uint256 endTime, uint256 startBlock, uint256 forVotes, uint256 againstVotes, bool executed, bool canceled, uint8 status, bool quadraticVoting))',
  'function vote(uint256 proposalId, bool support) external',
  'function propose(string title, string description, bool quadraticVoting) external returns (uint256)',
] as const;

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

/** The tab load of "governance". */
export const loadProposals: TabLoader = async ({ provider }) => {
  governance.set({ proposals: await readProposals(provider()) });
};

export async function vote(id: number, support: boolean): Promise<void> {
  await runOperation({
    start: { key: support ? 'governance.votingFor' : 'governance.votingAgainst', params: { id } },
    failed: 'governance.voteFailed',
    async send(signer) {
      const gov = contract('TVX_GOVERNANCE', GOVERNANCE_ABI, signer);
      await wait(await gov.vote(id, support));
      return { key: support ? 'governance.votedFor' : 'governance.votedAgainst', params: { id } };
    },
  });
}
