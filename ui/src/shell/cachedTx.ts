/** A transfer sent from this machine, as the host's history store keeps it. */
export interface CachedTx {
  tx_hash: string;
  from_address: string;
  to_address: string;
  amount: string;
  /** Seconds since the Unix epoch. */
  timestamp: number;
  status: string;
}
