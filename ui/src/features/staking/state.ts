// The staking screen's state: the new-position form and the positions of the last tab load.
import { createStore } from '../../shell/createStore';
import type { TextKey } from '../../shell/i18n';

export interface Position {
  /** Position in the array getStakes returned: the stakeIndex of the other calls. */
  index: number;
  amount: string;
  lockDays: number;
  /** Percent: the contract keeps hundredths of a percent. */
  apr: number;
  pendingReward: string;
}

/** The only durations offered; the number of days is what the contract receives. */
export const LOCK_TIERS: readonly { days: number; label: TextKey }[] = [
  { days: 30, label: 'staking.tier30' },
  { days: 90, label: 'staking.tier90' },
  { days: 180, label: 'staking.tier180' },
  { days: 365, label: 'staking.tier365' },
];

export const staking = createStore({
  positions: [] as readonly Position[],
  stakeAmount: '',
  lockDays: 30 as number,
});
