// The governance screen's state: the proposals of the last tab load.
import { createStore } from '../../shell/createStore';
import type { TextKey } from '../../shell/i18n';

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

export const governance = createStore({ proposals: [] as readonly Proposal[] });

/** Label and pill of a status code; only 0 takes votes. */
export function statusLook(status: number): { label: TextKey; pill: 'online' | 'neon'; votable: boolean } {
  switch (status) {
    case 0:
      return { label: 'governance.active', pill: 'online', votable: true };
    case 1:
      return { label: 'governance.passed', pill: 'neon', votable: false };
    case 3:
      return { label: 'governance.executed', pill: 'neon', votable: false };
    default:
      return { label: 'governance.ended', pill: 'neon', votable: false };
  }
}
