// SPDX-License-Identifier: MIT
pragma solidity 0.8.28;

import "./Base.sol";

/// Fixed-term TVX staking. Positions keep their index for life: a closed position
/// stays in the list with amount 0, and pendingReward reverts for it.
/// Rewards are simple interest, paid from the contract's TVX beyond the staked total.
contract TVXStaking is Owned {
    struct Stake {
        uint256 amount;
        uint256 startTime;
        uint256 lockDays;
        uint256 apr; // hundredths of a percent: 800 is 8 %
        uint256 lastClaim;
    }

    IERC20 public immutable token;
    uint256 public totalStaked;
    mapping(address => Stake[]) private stakes;
    mapping(address => mapping(uint256 => bool)) public closed;

    event Staked(address indexed user, uint256 indexed stakeIndex, uint256 amount, uint256 lockDays, uint256 apr);
    event RewardClaimed(address indexed user, uint256 indexed stakeIndex, uint256 reward);
    event Unstaked(address indexed user, uint256 indexed stakeIndex, uint256 amount, uint256 reward);
    event TierUpgraded(address indexed user, uint256 indexed stakeIndex, uint256 lockDays, uint256 apr);

    constructor(IERC20 token_) {
        token = token_;
    }

    /// The four tiers: 30/90/180/365 days at 8/15/25/40 % a year.
    function aprForDays(uint256 lockDays) public pure returns (uint256) {
        if (lockDays == 30) return 800;
        if (lockDays == 90) return 1500;
        if (lockDays == 180) return 2500;
        if (lockDays == 365) return 4000;
        revert("unknown lock tier");
    }

    function getStakes(address user) external view returns (Stake[] memory) {
        return stakes[user];
    }

    function pendingReward(address user, uint256 stakeIndex) public view returns (uint256) {
        require(stakeIndex < stakes[user].length, "no such stake");
        require(!closed[user][stakeIndex], "stake closed");
        Stake storage s = stakes[user][stakeIndex];
        return (s.amount * s.apr * (block.timestamp - s.lastClaim)) / (10000 * 365 days);
    }

    function stake(uint256 amount, uint256 lockDays) external {
        require(amount > 0, "amount is zero");
        uint256 apr = aprForDays(lockDays);
        require(token.transferFrom(msg.sender, address(this), amount), "transfer failed");
        _open(msg.sender, amount, block.timestamp, lockDays, apr, block.timestamp);
    }

    /// Brings over a position from the earlier staking pool with its original dates
    /// and rate; the owner provides the principal.
    function importStake(address user, uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)
        external
        onlyOwner
    {
        require(amount > 0, "amount is zero");
        require(startTime <= lastClaim && lastClaim <= block.timestamp, "bad dates");
        require(token.transferFrom(msg.sender, address(this), amount), "transfer failed");
        _open(user, amount, startTime, lockDays, apr, lastClaim);
    }

    function claimReward(uint256 stakeIndex) external {
        uint256 reward = pendingReward(msg.sender, stakeIndex);
        stakes[msg.sender][stakeIndex].lastClaim = block.timestamp;
        _pay(msg.sender, reward);
        emit RewardClaimed(msg.sender, stakeIndex, reward);
    }

    /// Closes the position. Before the lock ends the principal comes back but the
    /// pending reward is forfeited.
    function unstake(uint256 stakeIndex) external {
        uint256 reward = pendingReward(msg.sender, stakeIndex);
        Stake storage s = stakes[msg.sender][stakeIndex];
        if (block.timestamp < s.startTime + s.lockDays * 1 days) {
            reward = 0;
        }
        uint256 amount = s.amount;
        closed[msg.sender][stakeIndex] = true;
        // lastClaim is left as it is: a closed position earns nothing, and writing the block time
        // here made the gas cost depend on the second the transaction lands in, so an estimate
        // made in the previous second could fall short.
        s.amount = 0;
        totalStaked -= amount;
        require(token.transfer(msg.sender, amount), "transfer failed");
        _pay(msg.sender, reward);
        emit Unstaked(msg.sender, stakeIndex, amount, reward);
    }

    /// Moves an open position to a longer tier; the reward so far is paid out first.
    function upgradeTier(uint256 stakeIndex, uint256 newLockDays) external {
        uint256 reward = pendingReward(msg.sender, stakeIndex);
        Stake storage s = stakes[msg.sender][stakeIndex];
        require(newLockDays > s.lockDays, "tier can only go up");
        uint256 apr = aprForDays(newLockDays);
        s.lockDays = newLockDays;
        s.apr = apr;
        s.lastClaim = block.timestamp;
        _pay(msg.sender, reward);
        emit TierUpgraded(msg.sender, stakeIndex, newLockDays, apr);
    }

    function _open(address user, uint256 amount, uint256 startTime, uint256 lockDays, uint256 apr, uint256 lastClaim)
        private
    {
        stakes[user].push(Stake(amount, startTime, lockDays, apr, lastClaim));
        totalStaked += amount;
        emit Staked(user, stakes[user].length - 1, amount, lockDays, apr);
    }

    function _pay(address to, uint256 reward) private {
        if (reward == 0) return;
        require(token.balanceOf(address(this)) - totalStaked >= reward, "reward pool empty");
        require(token.transfer(to, reward), "transfer failed");
    }
}
