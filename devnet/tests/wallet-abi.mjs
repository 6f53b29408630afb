// The contract interfaces exactly as the wallet declares them (human-readable ABI).
// The checks call the devnet through these, not through the compiled ABI, so a
// signature or tuple layout that drifts from the wallet's shows up here.
export const TOKEN = [
  'function balanceOf(address account) public view returns (uint256)',
  'function allowance(address owner, address spender) public view returns (uint256)',
  'function approve(address spender, uint256 amount) public returns (bool)',
  'function transfer(address to, uint256 amount) public returns (bool)',
];

export const STAKING = [
  'function getStakes(address user) external view returns (tuple(uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)[])',
  'function pendingReward(address user, uint256 stakeIndex) external view returns (uint256)',
  'function stake(uint256 amount, uint256 lockDays) external',
  'function unstake(uint256 stakeIndex) external',
  'function claimReward(uint256 stakeIndex) external',
  'function upgradeTier(uint256 stakeIndex, uint256 newLockDays) external',
];

export const GOVERNANCE = [
  'function proposalCount() external view returns (uint256)',
  'function proposals(uint256 id) external view returns (tuple(uint256 id, address proposer, string title, string description, uint256 startTime, uint256 endTime, uint256 startBlock, uint256 forVotes, uint256 againstVotes, bool executed, bool canceled, uint8 status, bool quadraticVoting))',
  'function vote(uint256 proposalId, bool support) external',
  'function propose(string title, string description, bool quadraticVoting) external returns (uint256)',
];

export const MUSIC_RIGHTS = [
  'function totalMinted() external view returns (uint256)',
  'function ownerOf(uint256 tokenId) external view returns (address)',
  'function getRight(uint256 tokenId) external view returns (tuple(string beatTitle, string style, uint256 priceTVX, address originalCreator, uint256 mintedAt, bool isExclusive))',
];

export const L1_BRIDGE = ['function lockAndBridge(uint256 amount) external'];
export const MIRROR_BRIDGE = ['function burnAndBridge(uint256 amount) external'];
