// Endpoints, contract registry and token interface: constants of the build profile.
import { Interface } from 'ethers';
import { PROFILE } from '../config';

/** Primary endpoint first, then the gateway's "/rpc" fallback. */
export const RPC_ENDPOINTS: readonly string[] = PROFILE.chain.rpcEndpoints;
export const BSC_ENDPOINT: string = PROFILE.chain.bscRpc;

export type RegistryKey =
  | 'TVX_TOKEN'
  | 'MUSIC_RIGHTS_NFT'
  | 'BEAT_MARKETPLACE'
  | 'TVX_STAKING'
  | 'TVX_GOVERNANCE'
  | 'BSC_BRIDGE'
  | 'BSC_MIRROR_BRIDGE'
  | 'TVX_MIRROR_TOKEN';

export const CONTRACTS = PROFILE.contracts as Record<RegistryKey, string>;

export const TOKEN_ABI = [
  'function balanceOf(address account) public view returns (uint256)',
  'function allowance(address owner, address spender) public view returns (uint256)',
  'function approve(address spender, uint256 amount) public returns (bool)',
  'function transfer(address to, uint256 amount) public returns (bool)',
] as const;

/** The token interface, built once, for calls encoded without a contract handle. */
export const TOKEN = new Interface(TOKEN_ABI);

/** A request that does not answer in this time fails, so a dead endpoint does not hold a read up. */
export const REQUEST_TIMEOUT_MS = 10_000;
