// SPDX-License-Identifier: MIT
pragma solidity ^0.8.20;

// A target for the writer's generic calls: it keeps what the last call
// brought (sender, value, call data) and counts the calls.
contract CallProbe {
    uint256 public calls;
    address public lastCaller;
    uint256 public lastValue;
    bytes public lastData;

    fallback() external payable {
        calls += 1;
        lastCaller = msg.sender;
        lastValue = msg.value;
        lastData = msg.data;
    }
}
